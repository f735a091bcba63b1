// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_file_io"

#include <errno.h>
#include <syslog.h>
#include <unistd.h>

#include "base/tour_api.h"
#include "recordedtour/recording_files.h"
#include "recording_files/create.h"

using namespace tour::file_io;

namespace {

constexpr size_t CHUNK = 1024;

/* Writes all of buffer, continuing after a partial write and retrying after a
 * signal. 0, or the error number. */
int write_all(int fd, const char *buffer, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, buffer, length);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return errno;
    }
    if (n == 0)
      return EIO; /* no progress and no error number: give up, do not spin */
    buffer += n;
    length -= static_cast<size_t>(n);
  }
  return 0;
}

} // namespace

/* The recording is only safe once it is on storage: a failed read, write,
 * flush or close is reported, never returned as a finished copy. */
TOUR_API gint32 recorded_tour_file_copy(gint32 number, gint32 source_fd) {
  tour::unique_fd dest(create_recording_file(number));
  if (!dest.valid()) {
    syslog(LOG_ERR, "Failed to open etc file: %d", errno);
    return -1;
  }
  /* From the start whatever the source's position; a source that cannot seek
   * (a pipe) is read from where it stands. */
  (void)lseek(source_fd, 0, SEEK_SET);

  char buffer[CHUNK];
  for (;;) {
    ssize_t n = read(source_fd, buffer, sizeof buffer);
    if (n == 0)
      break;
    if (n < 0) {
      if (errno == EINTR)
        continue;
      syslog(LOG_ERR, "Failed to read recording: %d", errno);
      return -1;
    }
    int err = write_all(dest.get(), buffer, static_cast<size_t>(n));
    if (err != 0) {
      syslog(LOG_ERR, "Failed to write etc file: %d", err);
      return -1;
    }
  }
  if (fsync(dest.get()) != 0) {
    syslog(LOG_ERR, "Failed to sync etc file: %d", errno);
    return -1;
  }
  if (close(dest.release()) != 0) {
    syslog(LOG_ERR, "Failed to close etc file: %d", errno);
    return -1;
  }
  return 0;
}
