/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Caller text inserted into a response as XML character data. */
#pragma once

#include <glib.h>

G_BEGIN_DECLS

/* Writes text into [dst, limit) so that it cannot make the document
 * ill-formed or change its structure. Text that is already valid character
 * data is copied byte for byte; otherwise '<' becomes "&lt;", an '&' that
 * starts no predefined entity or reference to an allowed character (of at
 * most eight digits) becomes "&amp;", the '>' of "]]>" becomes "&gt;",
 * control characters other than tab, LF and CR are dropped, and bytes that
 * are not UTF-8, as well as U+FFFE and U+FFFF, become U+FFFD. Returns the
 * end of what was written, or NULL if it does not fit (then [dst, limit)
 * holds an unfinished part). */
char *tour_cgi_xml_text(char *dst, char *limit, const char *text);

G_END_DECLS
