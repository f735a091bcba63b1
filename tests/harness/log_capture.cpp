// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include "harness/log_capture.h"

#include <stdarg.h>
#include <stdio.h>
#include <syslog.h>

#include <mutex>

namespace {

// Takes over the syslog entry points and funnels them through record(), which formats a message,
// echoes it and appends it to one list. The mutex guards that list, so threads may log while a
// test reads or clears it.
std::mutex log_mutex;
std::vector<tour_test::LogLine> lines;

void record(int priority, const char *format, va_list ap) {
  char *text = nullptr;
  // On failure text is not usable, so the message is dropped and nothing is freed.
  if (vasprintf(&text, format, ap) < 0)
    return;
  fprintf(stderr, "[syslog %d] %s\n", LOG_PRI(priority), text);
  std::lock_guard<std::mutex> lock(log_mutex);
  lines.push_back({LOG_PRI(priority), text});
  free(text);
}

} // namespace

namespace tour_test {

std::vector<LogLine> log_lines() {
  std::lock_guard<std::mutex> lock(log_mutex);
  // The copy is made before the lock is released, so callers can iterate it while others log.
  return lines;
}

void clear_log() {
  std::lock_guard<std::mutex> lock(log_mutex);
  lines.clear();
}

int log_count(int priority, const std::string &text) {
  int n = 0;
  // Works on a copy from log_lines(), which locks the mutex itself; holding it here too would
  // deadlock.
  for (const auto &l : log_lines())
    n += l.priority == priority && l.text == text;
  return n;
}

} // namespace tour_test

/* These replace the C library's entry points in the test programs; the
 * fortified variants are covered too. */
extern "C" {
void vsyslog(int priority, const char *format, va_list ap) {
  record(priority, format, ap);
}
void syslog(int priority, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  record(priority, format, ap);
  va_end(ap);
}
void __vsyslog_chk(int priority, int, const char *format, va_list ap) {
  record(priority, format, ap);
}
void __syslog_chk(int priority, int, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  record(priority, format, ap);
  va_end(ap);
}
void openlog(const char *, int, int) {}
void closelog(void) {}
}
