/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The one kind of fractional number the documents carry, a schema version
 * with one decimal. Clients of the schema read it with a point, so it is
 * written as in the C locale whatever the process's LC_NUMERIC says; the
 * process locale is never switched for that, since other threads of the
 * caller may be using it meanwhile. */
#pragma once

#include <glib.h>
#include <math.h>

namespace tour_cgi {

/* The largest float needs 39 digits, then the point, the decimal, a sign
 * and the NUL. */
constexpr size_t ONE_DECIMAL_SIZE = 48;

/* Writes value as "%.1f" writes it in the C locale, and a NUL. Infinity
 * and NaN, which a document cannot carry, are not written: for them dst
 * receives the empty text and the answer is false. */
inline bool one_decimal_text(char (&dst)[ONE_DECIMAL_SIZE], float value) {
  dst[0] = '\0';
  if (!isfinite(value))
    return false;
  /* g_ascii_formatd switches the calling thread alone to the C locale for
   * the call (or, without per-thread locales, puts back the point the
   * locale replaced); the process locale is left as it is. */
  g_ascii_formatd(dst, sizeof dst, "%.1f", (double)value);
  return true;
}

} // namespace tour_cgi
