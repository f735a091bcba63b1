// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_file_io"

#include "recording_files/syscalls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tour::file_io {

namespace {

// The C library declares open with a variable argument list, so its address does not fit the
// table's three-argument pointer; this wrapper does.
int open_file(const char *path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}

constexpr Syscalls real = {open_file, ::lseek,  ::posix_fallocate, ::mmap,     ::write,
                           ::fsync,   ::rename, ::unlinkat,        ::renameat2};
// A separate copy, so swapping entries here leaves real intact for restoring them.
Syscalls current = real;

} // namespace

Syscalls &syscalls() { return current; }

const Syscalls &real_syscalls() { return real; }

} // namespace tour::file_io
