// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* The fuzz targets' syslog: counts the lines and keeps the last one, so that
 * a target can check what was logged and nothing reaches a system log. The
 * fortified variants are replaced too. */
#include <glib.h>
#include <stdarg.h>

#include "harness/fuzz_support.h"

namespace {

int lines;
std::string last;

void record(const char *format, va_list ap) {
  lines++;
  char *text = g_strdup_vprintf(format, ap);
  last = text;
  g_free(text);
}

} // namespace

namespace tour_fuzz {
int logged_lines() { return lines; }
const std::string &last_logged() { return last; }
void reset_log() {
  lines = 0;
  last.clear();
}
} // namespace tour_fuzz

extern "C" {
void vsyslog(int, const char *format, va_list ap) { record(format, ap); }
void syslog(int, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  record(format, ap);
  va_end(ap);
}
void __vsyslog_chk(int, int, const char *format, va_list ap) {
  record(format, ap);
}
void __syslog_chk(int, int, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  record(format, ap);
  va_end(ap);
}
}
