/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Preloaded into the shipped tourctl by the help cases: a library that
 * answers another run-time version than the headers tourctl was built
 * with, which tourctl --version must point out. */
#include <stddef.h>

const char *recordedtour_version(unsigned int *major, unsigned int *minor,
                                 unsigned int *micro);

const char *recordedtour_version(unsigned int *major, unsigned int *minor,
                                 unsigned int *micro) {
  if (major != NULL)
    *major = 99;
  if (minor != NULL)
    *minor = 0;
  if (micro != NULL)
    *micro = 1;
  return "99.0.1";
}
