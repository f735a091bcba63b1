// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_file_io"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <syslog.h>

#include "base/tour_api.h"
#include "recordedtour/recording_files.h"
#include "recording_files/reserve_space.h"
#include "recording_files/file_names.h"
#include "recording_files/syscalls.h"

using namespace tour::file_io;

namespace {

/* Logs why the map of a stored recording failed and closes the file if it
 * was opened. Every such failure is a failed file operation, whatever the
 * error number behind it (err, or 0 where no system call failed). */
tour::Status refuse(const char *message, int err, tour::unique_fd &file, gint32 *fd) {
  syslog(LOG_ERR, "%s", message);
  if (file.valid())
    close_handed_out(file, fd);
  return tour::Status::failure(RECORDED_TOUR_ERROR_FILE_OPERATION, err);
}

/* get_mmap_of_existing_file() up to its result: each failure logged where it
 * is met, the out-values stored as they become known. */
tour::Status map_existing_file(void **ptp, gint32 *fd, gint32 *size, gint32 number) {
  /* Without waiting (a FIFO has no writer) and without taking a terminal as
   * the caller's controlling one; a link is followed, since reading through
   * it cannot change anything. Only a regular file is a recording. */
  path name = recording_file_path(number);
  tour::unique_fd file(syscalls().open(name.get(), O_RDONLY | O_NONBLOCK | O_NOCTTY, 0));
  *fd = file.get();
  if (!file.valid())
    return refuse("Error opening file for reading", errno, file, fd);
  struct stat st;
  if (fstat(file.get(), &st) == -1)
    return refuse("Failed to get fstat for file", errno, file, fd);
  if (!S_ISREG(st.st_mode))
    return refuse("Error opening file for reading", 0, file, fd);
  /* The caller gets the descriptor as a plain read-only open gives it. The
   * call cannot fail on a regular file's open descriptor. */
  (void)fcntl(file.get(), F_SETFL, 0);
  /* The length is handed out as a 32-bit number: a longer file is refused
   * rather than mapped short under a wrong length. */
  if (st.st_size > G_MAXINT32)
    return refuse("Failed to mmap file", 0, file, fd);
  *size = static_cast<gint32>(st.st_size);

  /* An empty file cannot be mapped: mmap refuses a length of 0. */
  void *map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ,
                   MAP_SHARED, file.get(), 0);
  *ptp = map;
  if (map == MAP_FAILED)
    return refuse("Failed to mmap file", errno, file, fd);
  file.release(); /* the caller unmaps and closes */
  return {};
}

} // namespace

TOUR_API gint32 get_mmap_of_existing_file(void **ptp, gint32 *fd, gint32 *size,
                                          gint32 number) {
  tour_assert(ptp != NULL);
  tour_assert(fd != NULL);

  return map_result(map_existing_file(ptp, fd, size, number));
}
