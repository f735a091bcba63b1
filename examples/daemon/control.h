/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The daemon's command socket: a Unix-domain stream socket on which clients
 * (the CGI) send command lines and get one reply line each. Nothing here
 * blocks: the main loop polls the descriptors that control_poll_fds() gives
 * and calls control_handle() with what poll() found. */
#ifndef TOUR_DAEMON_CONTROL_H
#define TOUR_DAEMON_CONTROL_H

#include <poll.h>
#include <time.h>

#include <glib.h>

#include "tour_daemon_socket.h"

/* Clients served at once; one more waits in the listen queue. */
#define CONTROL_MAX_CLIENTS 8
/* A client that has not ended its line by then is dropped. */
#define CONTROL_CLIENT_SECONDS 5

/* Answers one command line (without its line end) with one reply line
 * (without its line end) of at most TOUR_DAEMON_REPLY_MAX bytes. */
typedef void (*ControlHandler)(const char *line, char *reply, size_t size, void *user_data);

typedef struct {
  int fd;                                /* -1: a free place */
  char line[TOUR_DAEMON_LINE_MAX + 2];   /* the line so far */
  size_t used;
  struct timespec deadline;
} ControlClient;

typedef struct {
  int listen_fd;
  char *path;
  ControlClient clients[CONTROL_MAX_CLIENTS];
} Control;

/* Listens on path: its directory is made (mode 0700) if it is missing, and a
 * socket left there by a daemon that is gone is replaced. FALSE, with the
 * reason on stderr, when it cannot listen or another daemon listens there. */
gboolean control_open(Control *c, const char *path);
/* Drops every client, stops listening and removes the socket. */
void control_close(Control *c);

/* Fills fds (room for 1 + CONTROL_MAX_CLIENTS) and gives their number. */
nfds_t control_poll_fds(const Control *c, struct pollfd *fds);
/* The earliest client deadline, if there is a client. */
gboolean control_deadline(const Control *c, struct timespec *when);
/* Accepts, reads and answers what poll() found in fds (as control_poll_fds
 * filled them), and drops clients whose time is up. */
void control_handle(Control *c, const struct pollfd *fds, nfds_t n, ControlHandler handler,
                    void *user_data);

#endif
