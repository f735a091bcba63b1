// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include "base/log_text.h"

#include <stdio.h>
#include <string.h>

#include "base/utf8.h"

namespace {

/* The escape of one byte: \xNN. */
void hex_escape(char *out, unsigned char c) {
  // The high four bits pick the first digit and the low four the second: 0x9B gives "\x9b".
  static const char digits[] = "0123456789abcdef";
  out[0] = '\\';
  out[1] = 'x';
  out[2] = digits[c >> 4];
  out[3] = digits[c & 0xF];
}

} // namespace

// Each round turns one byte, or one whole UTF-8 character, into its text in piece, and appends it
// only if all of it fits. The input is measured by length alone, so a NUL in data is escaped like
// other control bytes and does not end the text.
size_t tour_log_text(char *dst, size_t room, const char *data, size_t length,
                     size_t *shown) {
  const size_t limit = room - 1; /* the NUL's place */
  size_t out = 0, in = 0;
  while (in < length) {
    const unsigned char c = (unsigned char)data[in];
    char piece[16]; /* at most four escaped bytes */
    size_t n = 0, used = 1;
    if (c == '\r' || c == '\n' || c == '\t') {
      piece[0] = '\\';
      piece[1] = c == '\r' ? 'r' : c == '\n' ? 'n' : 't';
      n = 2;
    } else if (c == '"' || c == '\\') {
      piece[0] = '\\';
      piece[1] = (char)c;
      n = 2;
    } else if (c < 0x20 || c == 0x7F) {
      hex_escape(piece, c);
      n = 4;
    } else if (c < 0x80) {
      piece[0] = (char)c;
      n = 1;
    } else {
      guint32 code = 0;
      // A negative result means that no well-formed sequence starts here; otherwise it is the
      // number of bytes in the sequence, and code is its character.
      const long sequence =
          tour_utf8_sequence((const unsigned char *)data + in, length - in, &code);
      if (sequence < 0) { /* each byte that is not UTF-8 on its own */
        hex_escape(piece, c);
        n = 4;
      } else if (code <= 0x9F) { /* a C1 control: a terminal acts on it */
        // U+0085 is the two bytes C2 85, so it becomes "\xc2\x85": 8 characters written for 2
        // bytes used.
        used = (size_t)sequence;
        for (size_t i = 0; i < used; i++)
          hex_escape(piece + 4 * i, (unsigned char)data[in + i]);
        n = 4 * used;
      } else {
        used = (size_t)sequence;
        memcpy(piece, data + in, used);
        n = used;
      }
    }
    // out never exceeds limit, so the unsigned subtraction cannot wrap.
    if (limit - out < n)
      break;
    memcpy(dst + out, piece, n);
    out += n;
    in += used;
  }
  dst[out] = '\0';
  *shown = in;
  return out;
}

namespace tour {

// Of 300 plain letters, 256 are shown and "...(44 bytes left out)" follows, which makes length_
// 278. The rest of text_ beyond LOGGED_TEXT is reserved for that note.
LoggedText::LoggedText(const char *data, size_t length) {
  size_t shown = 0;
  length_ = (int)tour_log_text(text_, LOGGED_TEXT + 1, data, length, &shown);
  const size_t left_out = length - shown;
  if (left_out > 0)
    length_ += snprintf(text_ + length_, sizeof text_ - (size_t)length_,
                        "...(%zu %s left out)", left_out, left_out == 1 ? "byte" : "bytes");
}

LoggedText::LoggedText(const char *text)
    : LoggedText(text != nullptr ? text : "(null)", text != nullptr ? strlen(text) : 6) {}

} // namespace tour
