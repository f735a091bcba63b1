/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

#include "tourctl_config.h"
#include "tourctl_paths.h"

const char *tourctl_etc_dir(void) { return TOURCTL_ETC_DIR; }

const char *tourctl_tmp_dir(void) { return TOURCTL_TMP_DIR; }

const char *tourctl_sem_name(void) { return TOURCTL_SEM_NAME; }
