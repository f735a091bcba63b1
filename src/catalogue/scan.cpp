// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_key_file"

#include <string.h>

#include "base/tour_api.h"
#include "catalogue/catalogue_private.h"

/* Stored values are scanned the way sscanf's "%d" and "%s" read them in the C
 * locale, without its undefined overflow and without overrunning the field. */
namespace {

bool is_space(char c) { return c != '\0' && strchr(" \t\n\v\f\r", c) != nullptr; }

const char *skip_space(const char *p) {
  while (is_space(*p))
    p++;
  return p;
}

bool is_continuation(char c) { return ((unsigned char)c & 0xC0) == 0x80; }

} // namespace

bool tour_scan_int(const char *text, gint32 *out) {
  const char *p = skip_space(text);
  bool negative = *p == '-';
  if (*p == '-' || *p == '+')
    p++;
  if (!g_ascii_isdigit(*p))
    return false;
  gint64 magnitude = 0;
  for (; g_ascii_isdigit(*p); p++) {
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > (gint64)G_MAXINT32 + 1)
      return false;
  }
  gint64 value = negative ? -magnitude : magnitude;
  if (value > G_MAXINT32)
    return false;
  *out = (gint32)value;
  return true;
}

bool tour_scan_word(const char *text, char *out, gsize size) {
  const char *start = skip_space(text);
  const char *end = start;
  while (*end != '\0' && !is_space(*end))
    end++;
  if (end == start)
    return false;
  gsize length = (gsize)(end - start);
  if (length > size - 1) {
    length = size - 1;
    /* Back off to the start of a sequence cut in two; a UTF-8 character
     * has at most three continuation bytes. */
    for (int i = 0; i < 3 && length > 0 && is_continuation(start[length]); i++)
      length--;
  }
  memcpy(out, start, length);
  out[length] = '\0';
  return true;
}

bool tour_value_is_set(const char *text) { return *skip_space(text) != '\0'; }
