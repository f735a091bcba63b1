/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* A small tour daemon: records the PTZ head's movement as a tour and plays
 * tours back, on command.
 *
 *   tour_daemon [--socket PATH]   runs until SIGTERM or SIGINT, taking
 *                                 commands on a Unix-domain socket
 *   tour_daemon --seconds S       one tour, recorded for S seconds and
 *                                 played once, then exits
 *
 * The commands (record start and stop, play, stop, rename, delete, state)
 * are lines of text, one reply line each; the CGI of examples/cgi sends
 * them, and docs/examples.md describes them. The socket is PATH, else
 * $TOUR_DAEMON_SOCKET, else the default of tour_daemon_socket.h. One tour
 * at a time is recorded or played (session.c); a second recording is
 * refused. On SIGTERM a recording under way is stored whole, a playback
 * ends, and every status is back to "stopped" before the daemon exits.
 *
 * The daemon subscribes to the PTZ events of channel 1 (the owner of the
 * control queue, presets, movement) and counts them. On a development
 * machine it runs on the simulated platform: it reads the simulated head
 * and drives it (sim_head.c); `tourctl sim position 1200 -350 4000`
 * publishes a position by hand.
 *
 * It needs librecordedtour 1.1 or later. Run it as the user that owns the
 * catalogue semaphore (root on the camera; see docs/operating.md). Exit
 * status 0, or 1 with the failed step on stderr. */
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <recordedtour/recordedtour.h>

#include "commands.h"
#include "control.h"
#include "session.h"
#include "tour_daemon_socket.h"

#define CHANNEL 1

/* What the event callbacks see. They run on the event bus's thread, so the
 * counters are only touched atomically. */
typedef struct {
  gint queue_events;
  gint preset_events;
  gint move_events;
} EventCounts;

static void on_queue_owner(gpointer user_data, gint32 token, const gchar *owner) {
  EventCounts *counts = user_data;
  (void)token;
  (void)owner; /* valid only during the call: copy it to keep it */
  g_atomic_int_inc(&counts->queue_events);
}

static void on_preset(gpointer user_data, gint32 on_preset) {
  EventCounts *counts = user_data;
  (void)on_preset;
  g_atomic_int_inc(&counts->preset_events);
}

static void on_move(gpointer user_data, gboolean is_moving) {
  EventCounts *counts = user_data;
  (void)is_moving;
  g_atomic_int_inc(&counts->move_events);
}

static int fail(const char *step) {
  fprintf(stderr, "tour_daemon: %s failed\n", step);
  return 1;
}

/* ---- the service --------------------------------------------------------- */

/* A signal becomes a byte in this pipe, which the main loop polls: the
 * handler does nothing else, and no signal is lost between two polls. */
static int signal_pipe[2] = {-1, -1};

static void on_signal(int signal_number) {
  int saved = errno;
  char byte = (char)signal_number;
  if (write(signal_pipe[1], &byte, 1) < 0) {
    /* the pipe is full: a stop is already waiting */
  }
  errno = saved;
}

static gboolean catch_signals(void) {
  struct sigaction action;

  if (pipe(signal_pipe) != 0)
    return FALSE;
  fcntl(signal_pipe[0], F_SETFD, FD_CLOEXEC);
  fcntl(signal_pipe[1], F_SETFD, FD_CLOEXEC);
  fcntl(signal_pipe[1], F_SETFL, O_NONBLOCK);
  memset(&action, 0, sizeof action);
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, NULL);
  sigaction(SIGINT, &action, NULL);
  sigaction(SIGHUP, &action, NULL);
  /* A client that goes away must not kill the daemon. */
  signal(SIGPIPE, SIG_IGN);
  return TRUE;
}

/* Milliseconds until the earliest of the session's and the clients'
 * deadlines, at most one second; 0 when one has passed. */
static int timeout_ms(const Session *session, const Control *control) {
  struct timespec now, when, other;
  gboolean any = session_deadline(session, &when);
  gint64 ms;

  if (control_deadline(control, &other) && (!any || time_cmp(&other, &when) < 0)) {
    when = other;
    any = TRUE;
  }
  if (!any)
    return 1000;
  get_time(&now);
  if (time_cmp(&when, &now) <= 0)
    return 0;
  time_sub(&when, &now);
  ms = (gint64)when.tv_sec * 1000 + when.tv_nsec / 1000000 + 1;
  return ms > 1000 ? 1000 : (int)ms;
}

/* Serves commands until a signal comes. */
static int serve(const char *socket_path) {
  Session session;
  Control control;
  gboolean running = TRUE;

  if (!catch_signals())
    return fail("catching the signals");
  if (!control_open(&control, socket_path))
    return fail("listening");
  /* What a killed daemon left: no tour records or plays now. */
  session_reset_statuses();
  session_init(&session);
  printf("tour_daemon: listening on %s\n", socket_path);
  fflush(stdout);

  while (running) {
    struct pollfd fds[2 + CONTROL_MAX_CLIENTS];
    struct timespec now, due;
    nfds_t n;

    fds[0].fd = signal_pipe[0];
    fds[0].events = POLLIN;
    fds[0].revents = 0;
    n = 1 + control_poll_fds(&control, fds + 1);
    if (poll(fds, n, timeout_ms(&session, &control)) < 0 && errno != EINTR)
      break;
    if (fds[0].revents != 0)
      running = FALSE;
    else
      control_handle(&control, fds + 1, n - 1, commands_run, &session);
    get_time(&now);
    if (running && session_deadline(&session, &due) && time_cmp(&due, &now) <= 0)
      session_tick(&session);
  }

  /* A recording under way is stored whole, a playback ends, and the tour is
   * "stopped" again; then the socket goes. */
  session_finish(&session);
  control_close(&control);
  printf("tour_daemon: stopped\n");
  return 0;
}

/* ---- the scripted run ---------------------------------------------------- */

/* Prints each position as it is played, with its time offset. */
static void print_point(const RecordedTourPosition *p, void *user_data) {
  (void)user_data;
  printf("+%5d ms  pan %6d  tilt %6d  zoom %6d\n", (int)p->elapsed_ms, (int)p->pan,
         (int)p->tilt, (int)p->zoom);
}

/* Sleeps until the session's next tick, then runs it. */
static void tick_on_time(Session *session) {
  struct timespec due;
  if (session_deadline(session, &due))
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, NULL);
  session_tick(session);
}

/* One tour named "daemon": created whole, recorded for S seconds, stored,
 * played back once. */
static int run_once(gint32 seconds) {
  Session session;
  gint32 slot, id, stored_id, count;
  int status = 0;

  /* The whole tour in one rewrite of the catalogue: the first free slot,
   * the lowest free recording id, status stopped. */
  if (recordedtour_catalogue_create_tour(RECORDEDTOUR_ANY_ID, "daemon",
                                         RECORDEDTOUR_STATUS_STOPPED, CHANNEL,
                                         DEFAULT_LOOP_DELAY, &slot, &id) != RECORDED_TOUR_OK)
    return fail("creating the tour");
  printf("tour in slot %d, recording %d\n", (int)slot, (int)id);

  session_init(&session);
  if (session_record_start(&session, id) != NULL)
    status = fail("recording");
  /* A position that cannot be read ends the run: the recording is not
   * stored. */
  while (status == 0 && session.missed == 0 && session.count < seconds * SESSION_RATE_HZ)
    tick_on_time(&session);
  if (status == 0 && session.missed > 0) {
    session_record_discard(&session);
    status = fail("recording");
  } else if (status == 0 && session_record_stop(&session, &stored_id, &count) != NULL) {
    status = fail("recording");
  }

  session.on_point = print_point;
  if (status == 0 && session_play(&session, id) != NULL)
    status = fail("playing");
  while (status == 0 && session.passes == 0)
    tick_on_time(&session);
  /* Ends what still runs (a failed recording is not stored) and publishes
   * "stopped". */
  session_finish(&session);
  return status;
}

int main(int argc, char **argv) {
  EventCounts counts = {0, 0, 0};
  gint32 seconds = 0;
  char *socket_path = NULL;
  int i, status;

  for (i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--seconds") == 0 && i + 1 < argc && seconds == 0) {
      seconds = atoi(argv[++i]);
      if (seconds < 1 || seconds > 3600)
        break;
    } else if (strcmp(argv[i], "--socket") == 0 && i + 1 < argc && socket_path == NULL) {
      socket_path = g_strdup(argv[++i]);
    } else {
      break;
    }
  }
  if (i < argc || (seconds != 0 && socket_path != NULL)) {
    fputs("usage: tour_daemon [--socket PATH] | --seconds 1..3600\n", stderr);
    g_free(socket_path);
    return 2;
  }
  openlog("tour_daemon", LOG_PID, LOG_DAEMON);

  /* The catalogue's semaphore; a fresh catalogue if there is none (one
   * that holds tours is never replaced). */
  tour_key_file_init();
  if (!tour_key_file_valid() && recordedtour_catalogue_generate(0) != RECORDED_TOUR_OK) {
    g_free(socket_path);
    return fail("generating the catalogue");
  }

  /* The subscriptions. user_data must outlive them: counts lives until the
   * cleanups below have returned. */
  control_queue_events_init(on_queue_owner, &counts);
  initialize_subscriber_queue();
  preset_events_init(on_preset, &counts, CHANNEL);
  tour_moving_events_init();
  tour_moving_events_enable(on_move, &counts, CHANNEL);

  if (seconds > 0) {
    status = run_once(seconds);
  } else {
    if (socket_path == NULL)
      socket_path = tour_daemon_socket_path();
    status = serve(socket_path);
  }

  /* Once these return, no callback runs any more. */
  tour_moving_events_disable(CHANNEL);
  preset_events_cleanup(CHANNEL);
  control_queue_events_cleanup();
  printf("events: %d control queue, %d preset, %d move\n",
         g_atomic_int_get(&counts.queue_events), g_atomic_int_get(&counts.preset_events),
         g_atomic_int_get(&counts.move_events));
  g_free(socket_path);
  tour_key_file_finalize();
  closelog();
  return status;
}
