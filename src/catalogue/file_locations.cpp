// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_key_file"

#include "base/paths.h"
#include "base/tour_api.h"
#include "catalogue/catalogue_private.h"

/* Where this build of the library keeps its files, for the programs that
 * show or repair them: the same paths the library itself uses. */
TOUR_API char *recordedtour_path(gint32 which) {
  switch (which) {
  case RECORDEDTOUR_PATH_CATALOGUE:
    return tour_catalogue_path();
  case RECORDEDTOUR_PATH_RECORDING_DIR:
    return g_strdup(tour_etc_dir());
  case RECORDEDTOUR_PATH_TEMP_DIR:
    return g_strdup(tour_tmp_dir());
  case RECORDEDTOUR_PATH_LOCK_FILE:
    return tour_lock_file_path();
  case RECORDEDTOUR_PATH_SEMAPHORE:
    return g_strdup(tour_sem_name());
  case RECORDEDTOUR_PATH_SEMAPHORE_FILE:
    return tour_sem_file_path();
  default:
    return NULL;
  }
}
