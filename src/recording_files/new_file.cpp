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

/* The staging file could not be created, or the recording directory is not
 * one the copy could write in: out of memory is logged, anything else is
 * handed on as it is. */
tour::Status create_failed(tour::Status status) {
  if (status.result() == RECORDED_TOUR_ERROR_OUT_OF_MEMORY)
    syslog(LOG_ERR, "Out of memory");
  return status;
}

/* A stored recording stays where it is, whole, until the copy replaces it,
 * so that a recording that fails or is killed at any step leaves it as it
 * was. What would fail the reservation of a new number fails here all the
 * same, before the temporary file is made: a recording directory that the
 * copy could not write in. */
tour::Status keep_stored_recording() {
  if (access(tour_etc_dir(), W_OK | X_OK) != 0)
    return create_failed(tour::Status::system(errno));
  return {};
}

/* Where no recording is stored, filesize zero bytes take its place at once,
 * so that the number exists with the length of the recording to come. They
 * are allocated, which sets the length too, so that a player that maps them
 * never meets a hole that the filesystem cannot fill; nothing is written
 * into them, so the flush has only the allocation to store. They and their
 * name are on storage before the call returns. Until the rename, a failure
 * leaves the name as it was; a recording that another writer stored in the
 * meantime is kept. */
tour::Status reserve_recording_file(gint32 number, gint32 filesize, bool replace) {
  StagedRecording staged;
  tour::Status status = staged.create(number);
  if (!status.ok())
    return create_failed(status);
  status = allocate_blocks(staged.file().get(), filesize);
  if (!status.ok()) {
    syslog(LOG_ERR, "Failed writing in file");
    return status;
  }
  if (syscalls().fsync(staged.file().get()) != 0) {
    const int err = errno;
    syslog(LOG_ERR, "Failed to sync etc file: %d", err);
    return tour::Status::system(err);
  }
  staged.file().reset();
  return staged.store(replace);
}

/* Only a regular file is a stored recording; anything else that stands at
 * the name but a directory (a link, a FIFO, a device) is replaced by the
 * reservation, and a directory is refused by the staging. A length of 0
 * cannot be reserved (the seek to the last byte of the temporary file would
 * go to -1), and is refused before anything is done, stored recording or
 * not. */
tour::Status prepare_recording_file(gint32 number, gint32 filesize) {
  if (filesize == 0) {
    syslog(LOG_ERR, "Failed seeking in file");
    return tour::Status::failure(RECORDED_TOUR_ERROR_FILE_OPERATION);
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

/* get_mmap_of_new_file() up to its result: each failure logged where it is
 * met, the out-values stored as they become known. */
tour::Status map_new_file(void **ptp, gint32 *fd, gint32 *size, gint32 number,
                          gint32 filesize) {
  tour::Status status = prepare_recording_file(number, filesize);
  if (!status.ok())
    return status;

  tour::unique_fd temp(create_temp_file(number));
  *fd = temp.get();
  if (!temp.valid()) {
    const int err = errno;
    syslog(LOG_ERR, "Failed opening file");
    return tour::Status::failure(RECORDED_TOUR_ERROR_FILE_OPERATION, err);
  }
  status = reserve_length(temp, filesize);
  if (!status.ok()) {
    *fd = -1;
    return status;
  }
  /* A sparse file under a full temporary directory would turn the first write
   * through the map into SIGBUS; allocating every block now turns a lack of
   * room into a failure here. */
  status = allocate_blocks(temp.get(), filesize);
  if (!status.ok()) {
    syslog(LOG_ERR, "Failed writing in file");
    close_handed_out(temp, fd);
    return status;
  }
  *size = filesize;

  void *map = syscalls().mmap(nullptr, static_cast<size_t>(filesize), PROT_WRITE,
                              MAP_SHARED, temp.get(), 0);
  *ptp = map;
  if (map == MAP_FAILED) {
    const int err = errno;
    syslog(LOG_ERR, "Failed to mmap file, %d, fd: %d", err, temp.get());
    close_handed_out(temp, fd);
    return tour::Status::failure(RECORDED_TOUR_ERROR_FILE_OPERATION, err);
  }
  temp.release(); /* the caller unmaps and closes */
  return {};
}

} // namespace

TOUR_API gint32 get_mmap_of_new_file(void **ptp, gint32 *fd, gint32 *size,
                                     gint32 number, gint32 filesize) {
  tour_assert(ptp != NULL);
  tour_assert(fd != NULL);
  tour_assert(filesize >= 0);

  return map_result(map_new_file(ptp, fd, size, number, filesize));
}
