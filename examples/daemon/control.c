/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The command socket (see control.h). A line is a command once its line end
 * has come: a client that goes away in the middle of a line has sent
 * nothing, and one that goes away before reading its reply has still had
 * its command carried out. Replies are sent without waiting: a client that
 * does not take one is dropped. */
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "control.h"

static void drop(ControlClient *client) {
  char rest[512];
  int i;

  /* What the client sent and no one read would make the close a reset,
   * which throws away the reply it has not read yet. */
  for (i = 0; i < 128 && read(client->fd, rest, sizeof rest) > 0; i++)
    continue;
  close(client->fd);
  client->fd = -1;
  client->used = 0;
}

/* TRUE when a daemon answers at path. */
static gboolean someone_listens(const struct sockaddr_un *addr) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  gboolean listens;

  if (fd < 0)
    return FALSE;
  listens = connect(fd, (const struct sockaddr *)addr, sizeof *addr) == 0;
  close(fd);
  return listens;
}

gboolean control_open(Control *c, const char *path) {
  struct sockaddr_un addr;
  struct stat st;
  char *dir;
  int i;

  c->listen_fd = -1;
  c->path = NULL;
  for (i = 0; i < CONTROL_MAX_CLIENTS; i++)
    c->clients[i].fd = -1;
  memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (strlen(path) >= sizeof addr.sun_path) {
    fprintf(stderr, "tour_daemon: the socket path %s is too long\n", path);
    return FALSE;
  }
  strcpy(addr.sun_path, path);

  dir = g_path_get_dirname(path);
  if (mkdir(dir, 0700) != 0 && errno != EEXIST) {
    fprintf(stderr, "tour_daemon: cannot make %s: %s\n", dir, strerror(errno));
    g_free(dir);
    return FALSE;
  }
  g_free(dir);
  /* A socket that no one answers on is what a killed daemon left. */
  if (lstat(path, &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      fprintf(stderr, "tour_daemon: %s is there and is no socket\n", path);
      return FALSE;
    }
    if (someone_listens(&addr)) {
      fprintf(stderr, "tour_daemon: another daemon listens on %s\n", path);
      return FALSE;
    }
    unlink(path);
  }

  c->listen_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (c->listen_fd < 0 || bind(c->listen_fd, (struct sockaddr *)&addr, sizeof addr) != 0 ||
      chmod(path, 0600) != 0 || listen(c->listen_fd, 1) != 0) {
    fprintf(stderr, "tour_daemon: cannot listen on %s: %s\n", path, strerror(errno));
    if (c->listen_fd >= 0)
      close(c->listen_fd);
    c->listen_fd = -1;
    return FALSE;
  }
  c->path = g_strdup(path);
  return TRUE;
}

void control_close(Control *c) {
  int i;

  for (i = 0; i < CONTROL_MAX_CLIENTS; i++)
    if (c->clients[i].fd >= 0)
      drop(&c->clients[i]);
  if (c->listen_fd >= 0) {
    close(c->listen_fd);
    unlink(c->path);
  }
  c->listen_fd = -1;
  g_free(c->path);
  c->path = NULL;
}

nfds_t control_poll_fds(const Control *c, struct pollfd *fds) {
  nfds_t n = 0;
  int i, busy = 0;

  for (i = 0; i < CONTROL_MAX_CLIENTS; i++)
    if (c->clients[i].fd >= 0) {
      fds[n].fd = c->clients[i].fd;
      fds[n].events = POLLIN;
      fds[n].revents = 0;
      n++;
      busy++;
    }
  /* With every place taken, new clients wait in the listen queue. */
  if (busy < CONTROL_MAX_CLIENTS) {
    fds[n].fd = c->listen_fd;
    fds[n].events = POLLIN;
    fds[n].revents = 0;
    n++;
  }
  return n;
}

gboolean control_deadline(const Control *c, struct timespec *when) {
  gboolean any = FALSE;
  int i;

  for (i = 0; i < CONTROL_MAX_CLIENTS; i++)
    if (c->clients[i].fd >= 0 && (!any || time_cmp(&c->clients[i].deadline, when) < 0)) {
      *when = c->clients[i].deadline;
      any = TRUE;
    }
  return any;
}

static void accept_client(Control *c) {
  int fd = accept(c->listen_fd, NULL, NULL), i;

  if (fd < 0)
    return;
  for (i = 0; i < CONTROL_MAX_CLIENTS; i++)
    if (c->clients[i].fd < 0) {
      ControlClient *client = &c->clients[i];
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      client->fd = fd;
      client->used = 0;
      get_time(&client->deadline);
      client->deadline.tv_sec += CONTROL_CLIENT_SECONDS;
      return;
    }
  close(fd);
}

/* Sends one reply line at once, or drops the client that cannot take it.
 * MSG_NOSIGNAL: a client that has gone gives EPIPE, not SIGPIPE. */
static gboolean reply_to(ControlClient *client, const char *reply) {
  char line[TOUR_DAEMON_REPLY_MAX + 2];
  size_t n = (size_t)g_snprintf(line, sizeof line, "%s\n", reply);

  if (n >= sizeof line)
    n = sizeof line - 1;
  if (send(client->fd, line, n, MSG_NOSIGNAL | MSG_DONTWAIT) != (ssize_t)n) {
    drop(client);
    return FALSE;
  }
  return TRUE;
}

/* A command line holds printable text: no control character, no NUL. */
static gboolean printable(const char *line, size_t n) {
  size_t i;
  for (i = 0; i < n; i++)
    if ((unsigned char)line[i] < 0x20 || line[i] == 0x7f)
      return FALSE;
  return TRUE;
}

/* Answers every whole line that client has sent; drops a client whose line
 * is longer than a command can be. */
static void serve(ControlClient *client, ControlHandler handler, void *user_data) {
  char *end = NULL;

  while (client->fd >= 0 && (end = memchr(client->line, '\n', client->used)) != NULL) {
    char reply[TOUR_DAEMON_REPLY_MAX + 1];
    size_t n = (size_t)(end - client->line), rest = client->used - n - 1;

    if (n > 0 && client->line[n - 1] == '\r')
      n--;
    if (n > TOUR_DAEMON_LINE_MAX)
      break;
    if (printable(client->line, n)) {
      client->line[n] = '\0';
      handler(client->line, reply, sizeof reply, user_data);
    } else {
      g_strlcpy(reply, "ERR malformed line", sizeof reply);
    }
    memmove(client->line, end + 1, rest);
    client->used = rest;
    if (!reply_to(client, reply))
      return;
    /* Another line may follow, with a new time to send it in. */
    get_time(&client->deadline);
    client->deadline.tv_sec += CONTROL_CLIENT_SECONDS;
  }
  if (client->fd >= 0 && (end != NULL || client->used == sizeof client->line)) {
    if (reply_to(client, "ERR line too long"))
      drop(client);
  }
}

static void read_from(ControlClient *client, ControlHandler handler, void *user_data) {
  ssize_t got = read(client->fd, client->line + client->used,
                     sizeof client->line - client->used);

  if (got < 0 && (errno == EAGAIN || errno == EINTR))
    return;
  if (got <= 0) { /* gone: a line not ended is no command */
    drop(client);
    return;
  }
  client->used += (size_t)got;
  serve(client, handler, user_data);
}

void control_handle(Control *c, const struct pollfd *fds, nfds_t n, ControlHandler handler,
                    void *user_data) {
  struct timespec now;
  nfds_t k;
  int i;

  for (k = 0; k < n; k++) {
    if (fds[k].revents == 0)
      continue;
    if (fds[k].fd == c->listen_fd) {
      accept_client(c);
      continue;
    }
    for (i = 0; i < CONTROL_MAX_CLIENTS; i++)
      if (c->clients[i].fd == fds[k].fd)
        read_from(&c->clients[i], handler, user_data);
  }
  get_time(&now);
  for (i = 0; i < CONTROL_MAX_CLIENTS; i++)
    if (c->clients[i].fd >= 0 && time_cmp(&c->clients[i].deadline, &now) <= 0)
      drop(&c->clients[i]);
}
