/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

#include "text.h"

#include <string.h>

#include <glib.h>

/* Turns untrusted bytes into printable text and lines that text up in terminal columns. The
   escaper walks the input once, copying or escaping one character or stray byte at a time. Its
   output is valid UTF-8, which the width count behind the padding relies on. */
static void append_byte_escape(GString *out, unsigned char byte) {
  g_string_append_printf(out, "\\x%02x", byte);
}

/* The controls of bidirectional text: embeddings and overrides (U+202A to
 * U+202E) and isolates (U+2066 to U+2069). Shown raw, they reorder what
 * follows them on the line, e.g. the columns of a table. */
static int is_bidi_control(gunichar u) {
  return (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069);
}

char *tourctl_escape_n(const char *text, size_t length, unsigned flags) {
  GString *out = g_string_sized_new(length + 1);
  const unsigned char *p = (const unsigned char *)text;
  const unsigned char *end = p + length;
  while (p < end) {
    const unsigned char c = *p;
    /* Doubling keeps the output unambiguous: a literal \x1b in the input becomes \\x1b, while a
       real ESC byte becomes \x1b. */
    if (c == '\\') {
      g_string_append(out, "\\\\");
      p++;
    } else if (c < 0x20 || c == 0x7f) {
      if ((flags & TOURCTL_ESCAPE_KEEP_LINES) && (c == '\n' || c == '\r' || c == '\t'))
        g_string_append_c(out, (char)c);
      else
        append_byte_escape(out, c);
      p++;
    } else if (c < 0x80) {
      g_string_append_c(out, (char)c);
      p++;
    } else {
      const gunichar u =
          g_utf8_get_char_validated((const char *)p, (gssize)(end - p));
      /* Invalid or cut-off sequence: only one byte is consumed, so a valid character right after
         it is still recognised. */
      if (u == (gunichar)-1 || u == (gunichar)-2) {
        append_byte_escape(out, c);
        p++;
        continue;
      }
      const size_t n = (size_t)g_unichar_to_utf8(u, NULL);
      for (size_t i = 0; i < n; i++) {
        /* ASCII was handled above, so the first test catches just C1: U+0085 comes out as
           \xc2\x85. */
        if (u <= 0x9f || is_bidi_control(u))
          append_byte_escape(out, p[i]);
        else
          g_string_append_c(out, (char)p[i]);
      }
      p += n;
    }
  }
  return g_string_free(out, FALSE);
}

char *tourctl_escape(const char *text) {
  return tourctl_escape_n(text, strlen(text), 0);
}

size_t tourctl_display_width(const char *text) {
  size_t width = 0;
  for (const char *p = text; *p; p = g_utf8_next_char(p)) {
    const gunichar u = g_utf8_get_char(p);
    if (g_unichar_iszerowidth(u))
      continue;
    width += g_unichar_iswide(u) ? 2 : 1;
  }
  return width;
}

void tourctl_print_padded(FILE *out, const char *text, size_t width) {
  fputs(text, out);
  /* Counts columns, not bytes: two wide characters padded to 6 get two spaces. */
  for (size_t w = tourctl_display_width(text); w < width; w++)
    fputc(' ', out);
}
