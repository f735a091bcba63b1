// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_file_io"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "base/paths.h"
#include "base/tour_api.h"
#include "recordedtour/recording_files.h"
#include "recording_files/reserve_space.h"
#include "recording_files/file_names.h"
#include "recording_files/staging.h"
#include "recording_files/syscalls.h"

using namespace tour::file_io;

namespace {

gint32 create_failed(int err) {
  if (err == ENOMEM) {
    syslog(LOG_ERR, "Out of memory");
    return RESULT_OUT_OF_MEMORY;
  }
  return RESULT_FAILED;
}

/* A stored recording stays where it is, whole, until the copy replaces it,
 * so that a recording that fails or is killed at any step leaves it as it
 * was. What would fail the reservation of a new number fails here all the
 * same, before the temporary file is made: a recording directory that the
 * copy could not write in. */
gint32 keep_stored_recording() {
  if (access(tour_etc_dir(), W_OK | X_OK) != 0)
    return create_failed(errno);
  return 0;
}

/* Where no recording is stored, filesize zero bytes take its place at once,
 * so that the number exists with the length of the recording to come. They
 * are allocated, which sets the length too, so that a player that maps them
 * never meets a hole that the filesystem cannot fill; nothing is written
 * into them, so the flush has only the allocation to store. They and their
 * name are on storage before the call returns. Until the rename, a failure
 * leaves the name as it was; a recording that another writer stored in the
 * meantime is kept. */
gint32 reserve_recording_file(gint32 number, gint32 filesize, bool replace) {
  StagedRecording staged;
  int err = staged.create(number);
  if (err != 0)
    return create_failed(err);
  err = allocate_blocks(staged.file().get(), filesize);
  if (err != 0) {
    syslog(LOG_ERR, "Failed writing in file");
    return classify(err);
  }
  if (syscalls().fsync(staged.file().get()) != 0) {
    err = errno;
    syslog(LOG_ERR, "Failed to sync etc file: %d", err);
    return classify(err);
  }
  staged.file().reset();
  err = staged.commit(replace);
  if (err == EEXIST && !replace) {
    staged.discard();
  } else if (err != 0) {
    syslog(LOG_ERR, "Failed to rename etc file: %d", err);
    return classify(err);
  }
  err = sync_recording_directory();
  if (err != 0) {
    syslog(LOG_ERR, "Failed to sync etc file: %d", err);
    return classify(err);
  }
  return 0;
}

/* Only a regular file is a stored recording; anything else that stands at
 * the name but a directory (a link, a FIFO, a device) is replaced by the
 * reservation, and a directory is refused by the staging. A length of 0
 * cannot be reserved (the seek to the last byte of the temporary file would
 * go to -1), and is refused before anything is done, stored recording or
 * not. */
gint32 prepare_recording_file(gint32 number, gint32 filesize) {
  if (filesize == 0) {
    syslog(LOG_ERR, "Failed seeking in file");
    return RESULT_FAILED;
  }
  path target = recording_file_path(number);
  struct stat st;
  if (lstat(target.get(), &st) != 0)
    return reserve_recording_file(number, filesize, false);
  if (S_ISREG(st.st_mode))
    return keep_stored_recording();
  return reserve_recording_file(number, filesize, true);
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
   * room into a failure here. */
  int err = allocate_blocks(temp.get(), filesize);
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
