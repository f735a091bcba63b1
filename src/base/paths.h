/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Where the library keeps its files, and the name of its semaphore.
 *
 * A shipped build uses the fixed paths below. Development builds may move them
 * with the TOUR_DEV_* CMake settings, and the test programs move them per test
 * through tour_paths_override(), which the shared library does not export. */
#pragma once

#include <glib.h>

#define TOUR_ETC_DIR "/etc/recordedtour"
#define TOUR_TMP_DIR "/tmp"
#define TOUR_SEM_NAME "RECORDED_TOUR_SEM"

G_BEGIN_DECLS

/* The directory of the catalogue and of the recording files. */
const char *tour_etc_dir(void);
/* The directory of the temporary recording files. */
const char *tour_tmp_dir(void);
/* The name of the catalogue semaphore, as passed to sem_open. */
const char *tour_sem_name(void);
/* The catalogue file, newly allocated (g_free). */
char *tour_catalogue_path(void);

/* Test seam: replace the three settings (NULL keeps one). The strings are
 * copied. Not thread-safe; call before the operations that use them. */
void tour_paths_override(const char *etc_dir, const char *tmp_dir,
                         const char *sem_name);

G_END_DECLS
