/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The sandboxed builds of the development tools (tourctl's and the demo's),
 * for their tests only: the tool linked with the library's objects, whose
 * paths and semaphore name this file sets through the library's test seam
 * from TOURCTL_SANDBOX_ETC_DIR, TOURCTL_SANDBOX_TMP_DIR and
 * TOURCTL_SANDBOX_SEM (one environment serves both tools), refusing to run
 * when one is missing. Library messages go to stderr as "log <priority>:
 * <text>", never to the host's log. The shipped tools have no such file and
 * read no environment. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <syslog.h>
#include <unistd.h>

#include "base/paths.h"

static const char *required(const char *name) {
  const char *value = getenv(name);
  if (value == NULL || value[0] == '\0') {
    fprintf(stderr, "sandboxed tool: %s is not set; refusing to run on the real catalogue\n",
            name);
    _exit(99);
  }
  return value;
}

__attribute__((constructor)) static void sandbox_paths(void) {
  tour_paths_override(required("TOURCTL_SANDBOX_ETC_DIR"),
                      required("TOURCTL_SANDBOX_TMP_DIR"),
                      required("TOURCTL_SANDBOX_SEM"));
}

void openlog(const char *ident, int option, int facility) {
  (void)ident;
  (void)option;
  (void)facility;
}

void closelog(void) {}

void vsyslog(int priority, const char *format, va_list ap) {
  fprintf(stderr, "log %d: ", LOG_PRI(priority));
  vfprintf(stderr, format, ap);
  fputc('\n', stderr);
}

void syslog(int priority, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  vsyslog(priority, format, ap);
  va_end(ap);
}

void __vsyslog_chk(int priority, int flag, const char *format, va_list ap) {
  (void)flag;
  vsyslog(priority, format, ap);
}

void __syslog_chk(int priority, int flag, const char *format, ...) {
  va_list ap;
  (void)flag;
  va_start(ap, format);
  vsyslog(priority, format, ap);
  va_end(ap);
}
