/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Bytes of a response shown in a log line, as a C string literal would
 * write them, so that whatever they hold stays inside that one line. */
#pragma once

#include <glib.h>
#include <stddef.h>

G_BEGIN_DECLS

/* Writes the first bytes of data[0, length) escaped into dst, which has
 * room bytes (at least 1), and a NUL: CR, LF and tab as \r, \n and \t; '"'
 * and '\' as \" and \\; every other control character (NUL, DEL and the C1
 * controls U+0080 to U+009F included) and every byte that is not part of
 * well-formed UTF-8 as \xNN, always two lower-case hex digits, one escape
 * per byte; everything else as it stands. Stops before the first byte or
 * character whose text does not fit, never splitting one. Returns the
 * length of the text written; *shown receives how many bytes of data it
 * shows. */
size_t tour_cgi_log_text(char *dst, size_t room, const char *data, size_t length,
                         size_t *shown);

G_END_DECLS
