// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_cgi_http"

#include <math.h>

#include "base/tour_api.h"
#include "recordedtour/cgi.h"

/* The one supported schema version; also, therefore, the highest. The data
 * take their C linkage from the public header (TOUR_API's extern "C" cannot
 * stand before an initialised definition). */
__attribute__((visibility("default"))) float schema_versions[1] = {1.0f};
__attribute__((visibility("default"))) const char *schema_deprecated[1] = {"false"};

TOUR_API float tour_cgi_http_get_highest_schema_version(void) {
  return schema_versions[0];
}

TOUR_API gint32 tour_cgi_http_verify_schema_version(const char *requested_version,
                                                    float *version) {
  tour_assert(version != NULL);
  const float supported = schema_versions[0];
  *version = supported;
  if (requested_version == NULL)
    return RECORDED_TOUR_ERROR_UNSUPPORTED_SCHEMA_VERSION;
  /* Only the leading integer counts ("1.9", "1,9" and "1abc" are 1); a
   * number beyond 64 bits saturates, and only its low 32 bits are compared.
   * g_ascii_strtoll reads as in the C locale, whatever the caller's. */
  const gint64 parsed = g_ascii_strtoll(requested_version, NULL, 10);
  const gint32 requested = (gint32)(guint32)(guint64)parsed;
  if (requested == 0)
    return RECORDED_TOUR_ERROR_UNSUPPORTED_SCHEMA_VERSION;
  /* Compared as doubles so that any value in the table stays defined. */
  return (double)requested == trunc((double)supported)
             ? RECORDED_TOUR_OK
             : RECORDED_TOUR_ERROR_UNSUPPORTED_SCHEMA_VERSION;
}
