// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_utils"

#include "base/tour_api.h"
#include "recordedtour/version.h"

/* The numbers of the headers this library was built with, which are the
 * build's project version: compiled in here, they tell a program at run time
 * which library it loaded. */
TOUR_API const char *recordedtour_version(unsigned int *major, unsigned int *minor,
                                          unsigned int *micro) {
  if (major != NULL)
    *major = RECORDEDTOUR_VERSION_MAJOR;
  if (minor != NULL)
    *minor = RECORDEDTOUR_VERSION_MINOR;
  if (micro != NULL)
    *micro = RECORDEDTOUR_VERSION_MICRO;
  return RECORDEDTOUR_VERSION_STRING;
}
