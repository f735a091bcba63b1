/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The sandboxed build of the demo, for its test only: the same story,
 * linked with the library's objects and tests/harness/tool_sandbox.c, which
 * sets the library's paths from the environment; the demo finds them where
 * the library has them. */
#include "base/paths.h"
#include "demo_paths.h"

const char *demo_etc_dir(void) { return tour_etc_dir(); }
const char *demo_tmp_dir(void) { return tour_tmp_dir(); }
const char *demo_sem_name(void) { return tour_sem_name(); }
