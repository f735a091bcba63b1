/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Appends the pieces of a message to a response buffer without ever passing
 * its end. The last byte of the buffer is kept for the NUL that ends every
 * stage, so a piece fits only if it and that NUL do. The first piece that
 * does not fit makes the writer fail; it writes nothing more afterwards. */
#pragma once

#include <glib.h>
#include <string.h>

#include "cgi/one_decimal.h"
#include "cgi/xml_text.h"

namespace tour_cgi {

class ResponseWriter {
public:
  ResponseWriter(char *at, char *buffer_end) : out_(at), limit_(buffer_end - 1) {}

  char *position() const { return out_; }
  bool ok() const { return ok_; }

  template <size_t N> void literal(const char (&text)[N]) { bytes(text, N - 1); }

  void bytes(const char *text, size_t n) {
    if (!ok_ || (size_t)(limit_ - out_) < n) {
      ok_ = false;
      return;
    }
    memcpy(out_, text, n);
    out_ += n;
  }

  /* Signed decimal, as %d writes it. */
  void decimal(gint32 value) {
    char digits[12];
    char *p = digits + sizeof digits;
    guint32 magnitude = value < 0 ? 0u - (guint32)value : (guint32)value;
    do {
      *--p = (char)('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
      *--p = '-';
    bytes(p, (size_t)(digits + sizeof digits - p));
  }

  /* A number with one decimal, as %.1f writes it in the C locale. */
  void one_decimal(float value) {
    char text[ONE_DECIMAL_SIZE];
    if (one_decimal_text(text, value))
      bytes(text, strlen(text));
    else
      ok_ = false;
  }

  /* Caller text as character data (see xml_text.h). */
  void text(const char *value) {
    if (!ok_)
      return;
    char *end = tour_cgi_xml_text(out_, limit_, value);
    if (end == NULL)
      ok_ = false;
    else
      out_ = end;
  }

private:
  char *out_;
  char *limit_;
  bool ok_ = true;
};

} // namespace tour_cgi
