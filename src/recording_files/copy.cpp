// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_file_io"

#include <errno.h>
#include <syslog.h>
#include <unistd.h>

#include "base/status.h"
#include "base/tour_api.h"
#include "base/write_all.h"
#include "recordedtour/recording_files.h"
#include "recording_files/staging.h"
#include "recording_files/syscalls.h"

using namespace tour::file_io;

namespace {

constexpr size_t CHUNK = 1024;

/* recorded_tour_file_copy() up to its result: each failure logged where it
 * is met, with its error number. */
tour::Status copy_recording(gint32 number, gint32 source_fd) {
  StagedRecording staged;
  tour::Status status = staged.create(number);
  if (!status.ok()) {
    syslog(LOG_ERR, "Failed to open etc file: %d", status.error_number());
    return status;
  }
  const int dest = staged.file().get();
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
      const int err = errno;
      syslog(LOG_ERR, "Failed to read recording: %d", err);
      return tour::Status::system(err);
    }
    status = tour_write_all(syscalls().write, dest, buffer, static_cast<size_t>(n));
    if (!status.ok()) {
      syslog(LOG_ERR, "Failed to write etc file: %d", status.error_number());
      return status;
    }
  }
  if (syscalls().fsync(dest) != 0) {
    const int err = errno;
    syslog(LOG_ERR, "Failed to sync etc file: %d", err);
    return tour::Status::system(err);
  }
  if (close(staged.file().release()) != 0) {
    const int err = errno;
    syslog(LOG_ERR, "Failed to close etc file: %d", err);
    return tour::Status::system(err);
  }
  /* Once the rename is done the new recording is in place; the result says
   * whether its name is on storage too. */
  return staged.store();
}

} // namespace

/* The copy goes into a staging file that replaces the recording only once it
 * is complete and on storage; the rename is then flushed too. Until the
 * rename, any failure leaves the earlier recording whole; a failed read,
 * write, flush, close or rename is reported, never returned as a finished
 * copy. */
TOUR_API gint32 recorded_tour_file_copy(gint32 number, gint32 source_fd) {
  return copy_recording(number, source_fd).as_failed();
}
