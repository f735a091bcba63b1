// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_cgi_http"

#include <errno.h>
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include "base/tour_api.h"
#include "base/log_text.h"
#include "recordedtour/cgi.h"

namespace {

/* The unsent rest holds the header's CR LF pairs and whatever bytes the
 * caller handed over, so it is escaped to stay one line, and cut, so that a
 * response cannot flood the log: tour::LOGGED_TEXT characters show a whole
 * header (72 at most) and the start of the document, enough to tell which
 * response stalled. */
void log_unsent_rest(gint32 fd, const char *rest, gint32 unsent) {
  const tour::LoggedText text(rest, (size_t)unsent);
  syslog(LOG_ERR, "send(%d, \"%.*s\", %d)", (int)fd, text.length(), text.c_str(),
         (int)unsent);
}

} // namespace

/* The CGI must never stall on a slow client: the descriptor is made
 * non-blocking, and a write that would block ends the delivery with the
 * descriptor left open. */
TOUR_API void tour_cgi_http_send_response(gint32 fd, const char *data, gint32 length) {
  tour_assert(length <= 0 || data != NULL);
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0)
    return;
  if (fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
    return;
  if (length <= 0) {
    close(fd);
    return;
  }

  const char *rest = data;
  gint32 unsent = length;
  while (unsent > 0) {
    const ssize_t written = write(fd, rest, (size_t)unsent);
    if (written < 0) {
      const int error = errno;
      if (error == EAGAIN || error == EWOULDBLOCK)
        syslog(LOG_ERR, "failure: write would block, consider send queues!");
      if (error == ECONNRESET || error == EPIPE)
        return; /* the client has gone; nothing to tell */
      log_unsent_rest(fd, rest, unsent);
      return;
    }
    rest += written;
    unsent -= (gint32)written;
  }
  close(fd);
}
