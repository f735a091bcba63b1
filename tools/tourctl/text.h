/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Text read from the catalogue, a recording or an event, made safe for a
 * terminal, and its width there. A backslash becomes "\\"; each byte of a
 * control character (C0, DEL, the C1 code points U+0080 to U+009F and the
 * bidirectional controls U+202A to U+202E and U+2066 to U+2069) and each byte
 * that is not part of valid UTF-8 becomes "\xNN". The rest, valid UTF-8, is
 * kept. */
#ifndef TOURCTL_TEXT_H
#define TOURCTL_TEXT_H

#include <stddef.h>
#include <stdio.h>

/* Keep line breaks and tabs raw (for a whole document such as an HTTP
 * response); by default they are escaped like any control character. */
#define TOURCTL_ESCAPE_KEEP_LINES 1u

/* text[0..length) escaped; newly allocated, g_free. */
char *tourctl_escape_n(const char *text, size_t length, unsigned flags);
/* A NUL-terminated text escaped; newly allocated, g_free. */
char *tourctl_escape(const char *text);

/* The columns that valid UTF-8 text takes on a terminal: 2 for a wide
 * character, 0 for a combining one, 1 for the others. */
size_t tourctl_display_width(const char *text);

/* Prints text, then spaces up to width columns (none when it is wider). */
void tourctl_print_padded(FILE *out, const char *text, size_t width);

#endif
