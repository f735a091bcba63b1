// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_cgi_http"

#include "cgi/xml_text.h"

#include <string.h>

#include "base/tour_api.h"
#include "base/utf8.h"

namespace {

constexpr char REPLACEMENT[] = "\xEF\xBF\xBD"; /* U+FFFD */

bool allowed_char(guint32 c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

/* The length of the entity or character reference at s (which is at an
 * '&'), or 0 if none that a parser accepts starts there. */
size_t reference_length(const char *s) {
  static const char *const predefined[] = {"&amp;", "&lt;", "&gt;", "&quot;",
                                           "&apos;"};
  if (s[1] != '#') {
    for (const char *name : predefined) {
      const size_t n = strlen(name);
      if (strncmp(s, name, n) == 0)
        return n;
    }
    return 0;
  }
  const bool hex = s[2] == 'x';
  const char *p = s + (hex ? 3 : 2);
  const char *digits = p;
  guint32 value = 0;
  for (;; p++) {
    const int d = hex ? hex_value((unsigned char)*p)
                      : (*p >= '0' && *p <= '9' ? *p - '0' : -1);
    if (d < 0)
      break;
    if (value <= 0x10FFFF) /* stays above every character once past them */
      value = value * (hex ? 16 : 10) + (guint32)d;
  }
  /* Every allowed character needs at most seven digits; a reference padded
   * with zeros beyond eight is refused by some parsers, so it is not kept. */
  if (p == digits || p - digits > 8 || *p != ';' || !allowed_char(value))
    return 0;
  return (size_t)(p + 1 - s);
}

/* Bytes copied as they stand, with no further look: printable ASCII other
 * than the three markup characters. */
bool plain(unsigned char c) {
  return c >= 0x20 && c < 0x80 && c != '<' && c != '&' && c != '>';
}

} // namespace

char *tour_cgi_xml_text(char *dst, char *limit, const char *text) {
  const char *s = text;
  char *out = dst;
  auto put = [&](const char *bytes, size_t n) {
    if ((size_t)(limit - out) < n)
      return false;
    memcpy(out, bytes, n);
    out += n;
    return true;
  };

  while (*s != '\0') {
    const unsigned char c = (unsigned char)*s;
    if (plain(c)) {
      const char *run = s;
      while (plain((unsigned char)*s))
        s++;
      if (!put(run, (size_t)(s - run)))
        return NULL;
      continue;
    }
    bool ok;
    if (c == '<') {
      ok = put("&lt;", 4);
      s++;
    } else if (c == '&') {
      const size_t n = reference_length(s);
      ok = n > 0 ? put(s, n) : put("&amp;", 5);
      s += n > 0 ? n : 1;
    } else if (c == '>') {
      /* Only "]]>" is forbidden in character data. What precedes is looked
       * up in the output: a dropped character may have joined two ']'. */
      const bool closes_cdata = out - dst >= 2 && out[-1] == ']' && out[-2] == ']';
      ok = closes_cdata ? put("&gt;", 4) : put(">", 1);
      s++;
    } else if (c < 0x20) {
      ok = (c == '\t' || c == '\n' || c == '\r') ? put(s, 1) : true;
      s++;
    } else {
      guint32 code = 0;
      /* The NUL ends a sequence cut short. An ill-formed one is replaced
       * by one U+FFFD. */
      const long n = tour_utf8_sequence((const unsigned char *)s, strnlen(s, 4), &code);
      if (n > 0 && code != 0xFFFE && code != 0xFFFF)
        ok = put(s, (size_t)n);
      else
        ok = put(REPLACEMENT, 3);
      s += n > 0 ? n : -n;
    }
    if (!ok)
      return NULL;
  }
  return out;
}
