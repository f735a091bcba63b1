/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Where the library keeps its files and how it names its semaphore, as it
 * tells them (recordedtour_path()); tourctl keeps no paths of its own. */
#ifndef TOURCTL_PATHS_H
#define TOURCTL_PATHS_H

#include <glib.h>

#include <recordedtour/catalogue.h>

/* The text of recordedtour_path(which), asked once and kept for the life of
 * the process; "" when the library knows no such path. */
const char *tourctl_path(gint32 which);

/* The directory of the catalogue and of the recording files. */
static inline const char *tourctl_etc_dir(void) {
  return tourctl_path(RECORDEDTOUR_PATH_RECORDING_DIR);
}
/* The directory of the temporary recording files. */
static inline const char *tourctl_tmp_dir(void) {
  return tourctl_path(RECORDEDTOUR_PATH_TEMP_DIR);
}
/* The name of the catalogue semaphore, as sem_open() takes it. */
static inline const char *tourctl_sem_name(void) {
  return tourctl_path(RECORDEDTOUR_PATH_SEMAPHORE);
}

#endif
