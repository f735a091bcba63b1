/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Preloaded into the examples by their tests: syslog() writes
 * "syslog <priority>: <message>" to stderr instead of the host's log, so
 * that a test can check what was logged and the host's log stays
 * untouched. */
#define _GNU_SOURCE
#include <stdarg.h>
#include <stdio.h>
#include <syslog.h>

void vsyslog(int priority, const char *format, va_list args) {
  fprintf(stderr, "syslog %d: ", LOG_PRI(priority));
  vfprintf(stderr, format, args);
  fputc('\n', stderr);
}

void syslog(int priority, const char *format, ...) {
  va_list args;
  va_start(args, format);
  vsyslog(priority, format, args);
  va_end(args);
}

void openlog(const char *ident, int option, int facility) {
  (void)ident, (void)option, (void)facility;
}

void closelog(void) {}

/* What syslog() becomes in a program built with _FORTIFY_SOURCE. */
void __vsyslog_chk(int priority, int flag, const char *format, va_list args) {
  (void)flag;
  vsyslog(priority, format, args);
}

void __syslog_chk(int priority, int flag, const char *format, ...) {
  va_list args;
  (void)flag;
  va_start(args, format);
  vsyslog(priority, format, args);
  va_end(args);
}
