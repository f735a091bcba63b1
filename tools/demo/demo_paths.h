/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Where the library that the demo runs on keeps its files, for the demo's
 * narration and for its refusal of the fixed paths. The demo program has
 * one definition, from the build's settings (demo_paths.c); its sandboxed
 * test build has another. */
#ifndef TOUR_DEMO_PATHS_H
#define TOUR_DEMO_PATHS_H

/* The directory of the catalogue and of the recording files. */
const char *demo_etc_dir(void);
/* The directory of the temporary recording files. */
const char *demo_tmp_dir(void);
/* The name of the catalogue semaphore (without the leading slash). */
const char *demo_sem_name(void);

#endif
