// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_file_io"

#include <errno.h>
#include <fcntl.h>

#include "base/paths.h"
#include "base/tour_api.h"
#include "recordedtour/recording_files.h"
#include "recording_files/file_names.h"
#include "recording_files/staging.h"
#include "recording_files/syscalls.h"

using namespace tour::file_io;

namespace {

/* Unlinks the file and flushes its directory, so that success means the file
 * is gone for good: without the flush it could come back after a power cut.
 * The temporary directory is flushed too, whatever filesystem it is: on a
 * tmpfs the flush costs nothing, and on a disk it keeps the promise. A
 * failure is tour::Status::system of the failed unlink's or flush's error
 * number; nothing is logged. */
tour::Status remove_for_good(const char *dir, const path &name) {
  if (syscalls().unlinkat(AT_FDCWD, name.get(), 0) != 0)
    return tour::Status::system(errno);
  return sync_directory(dir);
}

/* The result of the removals: 0, or -1 with errno set to the error number of
 * the call that failed, as they document. */
gint32 removal_result(tour::Status status) {
  if (!status.ok())
    errno = status.error_number();
  return status.as_failed();
}

} // namespace

/* Anything at the path counts, a directory too. */
TOUR_API gboolean recorded_tour_file_exists(gint32 number) {
  path name = recording_file_path(number);
  return g_file_test(name.get(), G_FILE_TEST_EXISTS);
}

TOUR_API gint32 remove_recorded_tour_file(gint32 number) {
  return removal_result(remove_for_good(tour_etc_dir(), recording_file_path(number)));
}

TOUR_API gint32 remove_recorded_temp_file(gint32 number) {
  return removal_result(remove_for_good(tour_tmp_dir(), temp_file_path(number)));
}
