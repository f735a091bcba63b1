/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The paths of this build's library, which CMake hands over: its TOUR_DEV_*
 * settings, or the fixed ones. */
#include "demo_paths.h"

const char *demo_etc_dir(void) { return TOUR_DEMO_ETC_DIR; }

const char *demo_tmp_dir(void) { return TOUR_DEMO_TMP_DIR; }

const char *demo_sem_name(void) { return TOUR_DEMO_SEM_NAME; }
