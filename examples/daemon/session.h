/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The daemon's one tour at a time: it records a tour, plays one back, or
 * does neither. The main loop calls session_tick() whenever
 * session_deadline() has come; nothing here waits or starts a thread. */
#ifndef TOUR_DAEMON_SESSION_H
#define TOUR_DAEMON_SESSION_H

#include <time.h>

#include <recordedtour/recordedtour.h>

/* Positions recorded per second, and the longest recording. */
#define SESSION_RATE_HZ 10
#define SESSION_MAX_SECONDS 600

typedef enum { SESSION_IDLE, SESSION_RECORDING, SESSION_PLAYING } SessionState;

/* Called with each position as it is played, after the head was moved. */
typedef void (*SessionPointFunc)(const RecordedTourPosition *position, void *user_data);

typedef struct {
  SessionState state;
  RecordedTour *tour;     /* the tour's slot, name and status */
  gint32 id;              /* its recording id, the number of its recording */
  guint32 head;           /* the PTZ head of its camera */
  struct timespec start;  /* of the recording, or of the pass being played */
  struct timespec next;   /* when the next position is due */

  /* Recording: positions written through the map of the temporary file. */
  RecordedTourPosition *map;
  gint32 fd, size, count;
  gint32 missed;          /* ticks whose position could not be read */
  gboolean had_recording; /* a recording was stored before this one */

  /* Playback: the stored recording, mapped read-only, played in passes. */
  const RecordedTourPosition *points;
  gint32 n_points, index, passes;
  gint32 loop_delay_ms;   /* the wait between two passes */
  SessionPointFunc on_point;
  void *on_point_data;
} Session;

void session_init(Session *s);
/* Ends what runs (a recording is stored) and releases the tour object. */
void session_finish(Session *s);

/* Each of these returns NULL when it did what it says, or a sentence that
 * says why not (for the protocol's "ERR" replies); nothing is changed then. */

/* Starts recording tour id (a recording id in use): "recording" is
 * published and a position is taken every 1/SESSION_RATE_HZ s. */
const char *session_record_start(Session *s, gint32 id);
/* Stores the recording whole (or, when it holds no position, keeps the
 * earlier one) and publishes "stopped". *count: the positions stored. */
const char *session_record_stop(Session *s, gint32 *id, gint32 *count);
/* Ends the recording without storing it: the earlier recording stays. */
void session_record_discard(Session *s);
/* Plays the stored recording of tour id on the head of its camera, pass
 * after pass with the tour's loop delay between them, until stopped. */
const char *session_play(Session *s, gint32 id);
/* Ends a playback, or stores a recording, and publishes "stopped". */
void session_stop(Session *s);
/* Renames tour id; name is stored as it is. */
const char *session_rename(Session *s, gint32 id, const char *name);
/* Deletes tour id and its recording, unless it is being recorded or played. */
const char *session_delete(Session *s, gint32 id);

/* What runs, as a reply: "idle", "recording <id> <positions>" or "playing
 * <id> <position played> <positions>". */
void session_describe(const Session *s, char *out, size_t size);
/* When session_tick() is next due; FALSE when idle. */
gboolean session_deadline(const Session *s, struct timespec *when);
/* Takes the position that is due, or moves the head to it. */
void session_tick(Session *s);

/* Publishes "stopped" for every tour whose status says otherwise: what a
 * daemon that was killed left behind, since no other process records or
 * plays. */
void session_reset_statuses(void);

#endif
