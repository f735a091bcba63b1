// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include "base/utf8.h"

long tour_utf8_sequence(const unsigned char *s, size_t available, guint32 *code) {
  const unsigned char c = s[0];
  int more;
  unsigned char lo = 0x80, hi = 0xBF; /* range of the second byte */
  if (c >= 0xC2 && c <= 0xDF) {
    more = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    more = 2;
    if (c == 0xE0)
      lo = 0xA0; /* no overlong forms */
    if (c == 0xED)
      hi = 0x9F; /* no surrogates */
  } else if (c >= 0xF0 && c <= 0xF4) {
    more = 3;
    if (c == 0xF0)
      lo = 0x90;
    if (c == 0xF4)
      hi = 0x8F; /* nothing above U+10FFFF */
  } else {
    return -1;
  }
  guint32 value = c & (0x3F >> more);
  for (int i = 1; i <= more; i++) {
    if ((size_t)i >= available) /* a sequence cut short */
      return -i;
    const unsigned char b = s[i];
    if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF))
      return -i;
    value = (value << 6) | (b & 0x3F);
  }
  *code = value;
  return more + 1;
}
