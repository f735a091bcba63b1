// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_file_io"

#include <dirent.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <syslog.h>

#include "base/paths.h"
#include "base/tour_api.h"
#include "recordedtour/recording_files.h"

/* The stored recordings, as the directory holds them: only the names the
 * library itself gives a recording count, so staging files (".rectourN.*"),
 * hand-made names ("rectour007") and anything else are left out. */
namespace {

constexpr char kPrefix[] = "rectour";

/* The N of "rectourN" when N is a number as "%d" writes it: decimal, a minus
 * sign or none, no leading zero, within 32 bits. */
bool recording_number(const char *name, gint32 *number) {
  if (strncmp(name, kPrefix, sizeof kPrefix - 1) != 0)
    return false;
  const char *digits = name + sizeof kPrefix - 1;
  const char *first = digits[0] == '-' ? digits + 1 : digits;
  if (!g_ascii_isdigit(first[0]) || (first[0] == '0' && (first[1] != '\0' || first != digits)))
    return false;
  gint64 magnitude = 0;
  for (const char *p = first; *p != '\0'; p++) {
    if (!g_ascii_isdigit(*p))
      return false;
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > (gint64)G_MAXINT32 + 1)
      return false;
  }
  gint64 value = first != digits ? -magnitude : magnitude;
  if (value > G_MAXINT32)
    return false;
  *number = (gint32)value;
  return true;
}

int by_number(const void *a, const void *b) {
  gint32 x = static_cast<const RecordedTourRecording *>(a)->number;
  gint32 y = static_cast<const RecordedTourRecording *>(b)->number;
  return (x > y) - (x < y);
}

void close_dir(DIR *dir) { closedir(dir); }

} // namespace

/* A link to a regular file counts, as the readers of a recording follow
 * links. */
TOUR_API gint32 recordedtour_recordings_list(RecordedTourRecording **recordings,
                                             gint32 *count) {
  tour_assert(recordings != NULL);
  tour_assert(count != NULL);
  *recordings = NULL;
  *count = 0;
  const char *path = tour_etc_dir();
  tour::owned<DIR, close_dir> dir(opendir(path));
  if (dir == nullptr) {
    syslog(LOG_ERR, "Failed to list recordings in '%s', %s", path, g_strerror(errno));
    return RECORDED_TOUR_ERROR_FAILED;
  }
  GArray *found = g_array_new(FALSE, FALSE, sizeof(RecordedTourRecording));
  while (dirent *entry = readdir(dir.get())) {
    RecordedTourRecording recording;
    struct stat st;
    if (!recording_number(entry->d_name, &recording.number) ||
        fstatat(dirfd(dir.get()), entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
      continue;
    recording.size = (gint64)st.st_size;
    g_array_append_val(found, recording);
  }
  if (found->len == 0) {
    g_array_free(found, TRUE);
    return RECORDED_TOUR_OK;
  }
  qsort(found->data, found->len, sizeof(RecordedTourRecording), by_number);
  *count = (gint32)found->len;
  *recordings = reinterpret_cast<RecordedTourRecording *>(g_array_free(found, FALSE));
  return RECORDED_TOUR_OK;
}
