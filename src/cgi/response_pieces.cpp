// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_cgi_http"

#include <stdio.h>
#include <string.h>

#include "base/tour_api.h"
#include "cgi/namespace_uri.h"
#include "cgi/one_decimal.h"
#include "recordedtour/cgi.h"

namespace {
constexpr char BODY_END[] = "</RecordedTourResponse>";
static_assert(sizeof BODY_END == RESPONSE_BODY_END_SIZE);
} // namespace

TOUR_API gint32 tour_cgi_http_generate_header(char *dst, gint32 content_length) {
  tour_assert(dst != NULL);
  /* At most 61 characters plus the 11 of the longest int32: never cut.
   * Without the ' flag, %i writes ASCII digits whatever the locale. */
  const int n = snprintf(dst, RESPONSE_HEADER_SIZE,
                         "HTTP/%s %s\r\nContent-Type: %s\r\nContent-Length: %i\r\n\r\n",
                         "1.0", "200 OK", "text/xml", (int)content_length);
  return n < 0 ? RECORDED_TOUR_ERROR_FAILED : n;
}

TOUR_API gint32 tour_cgi_http_generate_body_start(char *dst, float version) {
  tour_assert(dst != NULL);
  char number[tour_cgi::ONE_DECIMAL_SIZE];
  if (!tour_cgi::one_decimal_text(number, version)) {
    dst[0] = '\0'; /* "inf" or "nan" would make the envelope unreadable */
    return RECORDED_TOUR_ERROR_FAILED;
  }
  /* xsi:schemaLocation carries the namespace alone, not a namespace and
   * location pair: the CGI's clients match the attribute as it stands. */
  const int n = snprintf(dst, RESPONSE_BUFFER_SIZE,
                         "<?xml version=\"%s\" encoding=\"%s\"?>"
                         "<RecordedTourResponse xmlns=\"%s\" xmlns:xsi=\"%s\" "
                         "xsi:schemaLocation=\"%s\" SchemaVersion=\"%s\">",
                         "1.0", "UTF-8", TOUR_CGI_NAMESPACE_URI, TOUR_CGI_XSI_URI,
                         TOUR_CGI_NAMESPACE_URI, number);
  return n < 0 ? RECORDED_TOUR_ERROR_FAILED : n;
}

TOUR_API gint32 tour_cgi_http_generate_body_end(char *dst) {
  tour_assert(dst != NULL);
  memcpy(dst, BODY_END, sizeof BODY_END);
  return sizeof BODY_END - 1;
}
