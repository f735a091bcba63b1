// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_file_io"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <syslog.h>
#include <unistd.h>

#include "base/tour_api.h"
#include "recordedtour/recording_files.h"
#include "recording_files/create.h"
#include "recording_files/file_names.h"
#include "recording_files/staging.h"
#include "recording_files/syscalls.h"

using namespace tour::file_io;

namespace {

/* The recording file is replaced by filesize zero bytes, which stay behind
 * whatever happens later. Until the replacement is renamed in, a failure
 * leaves an earlier recording of the number whole. The rename is not flushed
 * to storage: zeros are worth nothing after a crash. */
gint32 prepare_recording_file(gint32 number, gint32 filesize) {
  StagedRecording staged;
  int err = staged.create(number);
  if (err != 0) {
    if (err == ENOMEM) {
      syslog(LOG_ERR, "Out of memory");
      return RESULT_OUT_OF_MEMORY;
    }
    return RESULT_FAILED;
  }
  gint32 result = reserve_length(staged.file(), filesize);
  if (result != 0)
    return result;
  staged.file().reset();
  err = staged.commit();
  if (err != 0) {
    syslog(LOG_ERR, "Failed to rename etc file: %d", err);
    return classify(err);
  }
  return 0;
}

/* The temporary directory is writable by every user and the name is easy to
 * guess, so whatever stands at the name is removed first (a planted link goes,
 * its target is left alone) and the file is then created afresh: an existing
 * file, link or directory at the name makes the open fail instead of being
 * followed or truncated. */
int create_temp_file(gint32 number) {
  path name = temp_file_path(number);
  (void)unlink(name.get());
  return syscalls().open(name.get(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
}

} // namespace

TOUR_API gint32 get_mmap_of_new_file(void **ptp, gint32 *fd, gint32 *size,
                                     gint32 number, gint32 filesize) {
  tour_assert(ptp != NULL);
  tour_assert(fd != NULL);
  tour_assert(filesize >= 0);

  gint32 result = prepare_recording_file(number, filesize);
  if (result != 0)
    return result;

  tour::unique_fd temp(create_temp_file(number));
  *fd = temp.get();
  if (!temp.valid()) {
    syslog(LOG_ERR, "Failed opening file");
    return RESULT_FAILED;
  }
  result = reserve_length(temp, filesize);
  if (result != 0) {
    *fd = -1;
    return result;
  }
  /* A sparse file under a full temporary directory would turn the first write
   * through the map into SIGBUS; allocating every block now turns a lack of
   * room into a failure here. posix_fallocate reports through its result and
   * leaves errno alone. */
  int err = syscalls().posix_fallocate(temp.get(), 0, filesize);
  if (err != 0) {
    syslog(LOG_ERR, "Failed writing in file");
    close_handed_out(temp, fd);
    return classify(err);
  }
  *size = filesize;

  void *map = syscalls().mmap(nullptr, static_cast<size_t>(filesize), PROT_WRITE,
                              MAP_SHARED, temp.get(), 0);
  *ptp = map;
  if (map == MAP_FAILED) {
    syslog(LOG_ERR, "Failed to mmap file, %d, fd: %d", errno, temp.get());
    close_handed_out(temp, fd);
    return RESULT_FAILED;
  }
  temp.release(); /* the caller unmaps and closes */
  return 0;
}
