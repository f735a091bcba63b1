/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The system calls of this subsystem whose failures a test cannot provoke for
 * real: out of memory from open or lseek, an allocation refused with a chosen
 * error, a refused map of the new file, a write interrupted by a signal, and
 * a failed flush, rename or removal of a recording file. Through the same
 * table a test sees in which order the names of a directory change and the
 * directory is flushed. The library always calls the C library's functions;
 * only the test programs, which link the objects, swap entries (and put them
 * back). Not exported from the shared library. */
#pragma once

#include <stddef.h>
#include <sys/types.h>

namespace tour::file_io {

struct Syscalls {
  int (*open)(const char *path, int flags, mode_t mode);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*posix_fallocate)(int fd, off_t offset, off_t length);
  void *(*mmap)(void *addr, size_t length, int prot, int flags, int fd,
                off_t offset);
  ssize_t (*write)(int fd, const void *buffer, size_t length);
  int (*fsync)(int fd);
  int (*rename)(const char *from, const char *to);
  int (*unlinkat)(int dir_fd, const char *path, int flags);
  int (*renameat2)(int from_dir_fd, const char *from, int to_dir_fd, const char *to,
                   unsigned int flags);
};

/* The table in use; starts with the C library's functions. */
Syscalls &syscalls();
/* The C library's functions, for restoring the table. */
const Syscalls &real_syscalls();

} // namespace tour::file_io
