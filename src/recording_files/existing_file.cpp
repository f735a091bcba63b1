// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_file_io"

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

TOUR_API gint32 get_mmap_of_existing_file(void **ptp, gint32 *fd, gint32 *size,
                                          gint32 number) {
  tour_assert(ptp != NULL);
  tour_assert(fd != NULL);

  /* Without waiting (a FIFO has no writer) and without taking a terminal as
   * the caller's controlling one; a link is followed, since reading through
   * it cannot change anything. Only a regular file is a recording. */
  path name = recording_file_path(number);
  tour::unique_fd file(syscalls().open(name.get(), O_RDONLY | O_NONBLOCK | O_NOCTTY, 0));
  *fd = file.get();
  if (!file.valid()) {
    syslog(LOG_ERR, "Error opening file for reading");
    return RESULT_FAILED;
  }
  struct stat st;
  if (fstat(file.get(), &st) == -1) {
    syslog(LOG_ERR, "Failed to get fstat for file");
    close_handed_out(file, fd);
    return RESULT_FAILED;
  }
  if (!S_ISREG(st.st_mode)) {
    syslog(LOG_ERR, "Error opening file for reading");
    close_handed_out(file, fd);
    return RESULT_FAILED;
  }
  /* The caller gets the descriptor as a plain read-only open gives it. The
   * call cannot fail on a regular file's open descriptor. */
  (void)fcntl(file.get(), F_SETFL, 0);
  /* The length is handed out as a 32-bit number: a longer file is refused
   * rather than mapped short under a wrong length. */
  if (st.st_size > G_MAXINT32) {
    syslog(LOG_ERR, "Failed to mmap file");
    close_handed_out(file, fd);
    return RESULT_FAILED;
  }
  *size = static_cast<gint32>(st.st_size);

  /* An empty file cannot be mapped: mmap refuses a length of 0. */
  void *map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ,
                   MAP_SHARED, file.get(), 0);
  *ptp = map;
  if (map == MAP_FAILED) {
    syslog(LOG_ERR, "Failed to mmap file");
    close_handed_out(file, fd);
    return RESULT_FAILED;
  }
  file.release(); /* the caller unmaps and closes */
  return 0;
}
