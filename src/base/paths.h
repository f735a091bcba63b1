/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Where the library keeps its files, and the name of its semaphore.
 *
 * A shipped build uses the fixed paths below. Development builds may move them
 * with the TOUR_DEV_* CMake settings, and the test programs move them per test
 * through tour_paths_override(), which the shared library does not export. */
#pragma once

#include <glib.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#define TOUR_ETC_DIR "/etc/recordedtour"
#define TOUR_TMP_DIR "/tmp"
#define TOUR_SEM_NAME "RECORDED_TOUR_SEM"
/* The file that the catalogue lock locks, beside the catalogue. */
#define TOUR_LOCK_FILE_NAME "recordedtour.lock"
/* Where the C library keeps the files of named semaphores. */
#define TOUR_SEM_DIR "/dev/shm"
/* How long the holder of the catalogue lock waits for the semaphore before it
 * takes it over from a holder that died, in milliseconds. */
#define TOUR_TAKEOVER_BOUND_MS 5000

G_BEGIN_DECLS

/* The directory of the catalogue and of the recording files. */
const char *tour_etc_dir(void);
/* The directory of the temporary recording files. */
const char *tour_tmp_dir(void);
/* The name of the catalogue semaphore, as passed to sem_open. */
const char *tour_sem_name(void);
/* The catalogue file, newly allocated (g_free). */
char *tour_catalogue_path(void);

/* The catalogue lock's file, "<etc dir>/recordedtour.lock"; newly allocated
 * (g_free). */
char *tour_lock_file_path(void);
/* The file of the catalogue semaphore, "<TOUR_SEM_DIR>/sem.<name>", whose
 * owner and mode decide whether the semaphore is used; newly allocated
 * (g_free). */
char *tour_sem_file_path(void);
/* The takeover bound in milliseconds. */
gint64 tour_takeover_bound_ms(void);
/* false when a test has turned the catalogue lock off. */
bool tour_catalogue_lock_enabled(void);

/* Test seam: replace the three settings (NULL keeps one). The strings are
 * copied. Not thread-safe; call before the operations that use them. */
void tour_paths_override(const char *etc_dir, const char *tmp_dir,
                         const char *sem_name);
/* Test seam for the catalogue lock: the directory of the semaphore's file
 * (NULL keeps it), the takeover bound (0 or less: the shipped one), and
 * whether the lock is taken at all. Same rules as above. */
void tour_lock_override(const char *sem_dir, gint64 takeover_bound_ms,
                        gboolean enabled);

G_END_DECLS
