/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Where the tour daemon listens for commands, how long a command line may
 * be, and how a number of it reads: shared by the daemon and the CGI
 * (examples/cgi), which includes this header. The protocol itself is in
 * docs/examples.md. */
#ifndef TOUR_DAEMON_SOCKET_H
#define TOUR_DAEMON_SOCKET_H

#include <stdlib.h>
#include <string.h>

#include <recordedtour/recordedtour.h>

/* The environment variable that names the socket, for both programs. */
#define TOUR_DAEMON_SOCKET_ENV "TOUR_DAEMON_SOCKET"
/* The socket of a camera: a run-time directory only root writes in. */
#define TOUR_DAEMON_SOCKET_SHIPPED "/run/recordedtour/tour_daemon.sock"
/* The longest command line, without its line end, and the longest reply. */
#define TOUR_DAEMON_LINE_MAX 127
#define TOUR_DAEMON_REPLY_MAX 255

/* The socket's path (g_free it): $TOUR_DAEMON_SOCKET when set; else, for a
 * library built with the shipped paths, TOUR_DAEMON_SOCKET_SHIPPED; else,
 * for a development build (its temporary directory moved, see
 * CONTRIBUTING.md), tour_daemon.sock in that directory, so that the daemon
 * and the CGI of one development build find each other without a setting. */
static inline char *tour_daemon_socket_path(void) {
  const char *env = getenv(TOUR_DAEMON_SOCKET_ENV);
  char *tmp, *path;

  if (env != NULL && *env != '\0')
    return g_strdup(env);
  tmp = recordedtour_path(RECORDEDTOUR_PATH_TEMP_DIR);
  if (tmp == NULL || strcmp(tmp, "/tmp") == 0)
    path = g_strdup(TOUR_DAEMON_SOCKET_SHIPPED);
  else
    path = g_build_filename(tmp, "tour_daemon.sock", NULL);
  g_free(tmp);
  return path;
}

/* A number from min to max (within 0 to G_MAXINT32), in decimal without
 * sign or leading zero, as tour numbers and cameras are written; NULL is
 * none. */
static inline gboolean tour_daemon_parse_number(const char *text, gint64 min, gint64 max,
                                                gint32 *out) {
  gint64 value = 0;
  size_t i, n = text != NULL ? strlen(text) : 0;

  if (n == 0 || n > 10 || (n > 1 && text[0] == '0'))
    return FALSE;
  for (i = 0; i < n; i++) {
    if (!g_ascii_isdigit(text[i]))
      return FALSE;
    value = value * 10 + (text[i] - '0');
  }
  if (value < min || value > max)
    return FALSE;
  *out = (gint32)value;
  return TRUE;
}

#endif
