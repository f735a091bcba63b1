/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Text that the library did not write itself (bytes of a response, a path,
 * a line of the catalogue quoted by GLib) shown in a log line as a C string
 * literal would write it, so that whatever it holds stays inside that one
 * line and cannot act on the terminal that shows the log. */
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
size_t tour_log_text(char *dst, size_t room, const char *data, size_t length,
                     size_t *shown);

G_END_DECLS

#ifdef __cplusplus
namespace tour {

/* How many characters of one such text a log line shows: a path, a quoted
 * line or the start of a response, while the whole line stays within the
 * 1024 bytes that many system loggers and relays still cut messages at. */
constexpr size_t LOGGED_TEXT = 256;

/* The text of data[0, length) for a log line: escaped by tour_log_text, at
 * most LOGGED_TEXT characters, followed by "...(N bytes left out)" (or "1
 * byte") when it did not fit whole. */
class LoggedText {
public:
  LoggedText(const char *data, size_t length);
  /* A NUL-terminated text; NULL shows as "(null)". */
  explicit LoggedText(const char *text);
  const char *c_str() const { return text_; }
  int length() const { return length_; }

private:
  char text_[LOGGED_TEXT + 40]; /* the escaped text, then the count left out */
  int length_;
};

} // namespace tour
#endif
