/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

#include "tourctl_paths.h"

#include <recordedtour/catalogue.h>

/* Looks up library paths by number and keeps them in a static table, so callers borrow the string
   and get an empty one on failure. */
#define KNOWN_PATHS (RECORDEDTOUR_PATH_SEMAPHORE_FILE + 1)

const char *tourctl_path(gint32 which) {
  static char *known[KNOWN_PATHS];
  if (which < 0 || which >= KNOWN_PATHS)
    return "";
  if (known[which] == NULL)
    known[which] = recordedtour_path(which);
  return known[which] != NULL ? known[which] : "";
}
