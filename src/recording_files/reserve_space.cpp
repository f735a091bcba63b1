// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_file_io"

#include "recording_files/reserve_space.h"

#include <errno.h>
#include <syslog.h>
#include <unistd.h>

#include "base/write_all.h"
#include "recording_files/syscalls.h"

namespace tour::file_io {

namespace {

/* The error number that decides the result is the one left after the close:
 * the failed call's, unless the close failed too. */
tour::Status fail_and_close(const char *message, int err, tour::unique_fd &file) {
  syslog(LOG_ERR, "%s", message);
  errno = err;
  file.reset();
  return tour::Status::system(errno);
}

} // namespace

gint32 map_result(tour::Status status) {
  if (status.ok())
    return RECORDED_TOUR_OK;
  return status.result() == RECORDED_TOUR_ERROR_OUT_OF_MEMORY ? RECORDED_TOUR_ERROR_OUT_OF_MEMORY
                                                              : RECORDED_TOUR_ERROR_FILE_OPERATION;
}

tour::Status reserve_length(tour::unique_fd &file, gint32 filesize) {
  /* filesize 0 seeks to -1, which fails: an empty reservation is refused. */
  if (syscalls().lseek(file.get(), static_cast<off_t>(filesize) - 1, SEEK_SET) == -1)
    return fail_and_close("Failed seeking in file", errno, file);
  const char zero = 0;
  errno = 0;
  if (syscalls().write(file.get(), &zero, 1) != 1)
    return fail_and_close("Failed writing in file", errno, file);
  return {};
}

tour::Status allocate_blocks(int fd, gint32 length) {
  /* posix_fallocate reports through its result and leaves errno alone. A C
   * library that does not write the blocks itself where the filesystem has
   * no allocation of its own says so with EOPNOTSUPP (or ENOSYS). */
  int err = syscalls().posix_fallocate(fd, 0, length);
  if (err == 0)
    return {};
  if (err != EOPNOTSUPP && err != ENOSYS)
    return tour::Status::system(err);
  static const char zeros[64 * 1024] = {};
  if (syscalls().lseek(fd, 0, SEEK_SET) == -1)
    return tour::Status::system(errno);
  for (size_t left = static_cast<size_t>(length); left > 0;) {
    const size_t n = left < sizeof zeros ? left : sizeof zeros;
    tour::Status written = tour_write_all(syscalls().write, fd, zeros, n);
    if (!written.ok())
      return written;
    left -= n;
  }
  return {};
}

void close_handed_out(tour::unique_fd &file, gint32 *fd) {
  file.reset();
  *fd = -1;
}

} // namespace tour::file_io
