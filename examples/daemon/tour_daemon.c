/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* A minimal tour daemon: records the PTZ head's movement as a tour and plays
 * it back.
 *
 *   tour_daemon [--seconds S]
 *
 * It subscribes to the PTZ events of channel 1 (the owner of the control
 * queue, presets, movement), creates a tour in the catalogue, records the
 * head's position ten times a second for S seconds (default 3) through the
 * map of a new recording file, stores the recording, and plays it back,
 * publishing each status of the tour into the catalogue as it goes. On a
 * development machine it runs on the simulated platform: publish a position
 * first, e.g. `tourctl sim position 1200 -350 4000`.
 *
 * It needs librecordedtour 1.1 or later, for the tour created whole. Run it
 * as the user that owns the catalogue semaphore (root on the camera;
 * see docs/operating.md). Exit status 0, or 1 with the failed step on
 * stderr. */
#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <recordedtour/recordedtour.h>

#define CHANNEL 1
#define RATE_HZ 10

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

/* Publishes a new status of the tour into its catalogue slot. */
static gboolean publish(RecordedTour *tour, RecordedTourStatus status) {
  tour->status = status;
  return recorded_tour_update_status_in_keyfile(tour) == RECORDED_TOUR_OK;
}

/* Creates a whole tour in one rewrite of the catalogue: the first free slot
 * with the lowest free recording id, its name, status, camera and loop
 * delay. Gives the slot and the id, or FALSE. */
static gboolean create_tour(gint32 *slot, gint32 *id) {
  return recordedtour_catalogue_create_tour(RECORDEDTOUR_ANY_ID, "daemon",
                                            RECORDEDTOUR_STATUS_STOPPED, CHANNEL,
                                            DEFAULT_LOOP_DELAY, slot, id) == RECORDED_TOUR_OK;
}

/* Records count positions, one every 1/RATE_HZ s, into the new recording
 * file of id, and stores it. */
static gboolean record(gint32 id, gint32 count) {
  /* A failed read is retried three times fast, then after 10 and 100 ms. */
  static const guint32 delays_ms[] = {10, 100};
  const struct timespec period = {0, 1000000000L / RATE_HZ};
  struct timespec start, next;
  RecordedTourPosition *positions;
  void *map;
  gint32 fd, size, i;
  gboolean ok = TRUE;

  if (get_mmap_of_new_file(&map, &fd, &size, id,
                           count * (gint32)sizeof(RecordedTourPosition)) != RECORDED_TOUR_OK)
    return FALSE;
  positions = map;
  get_time(&start);
  next = start;
  for (i = 0; i < count && ok; i++) {
    /* Positions are written straight into the shared map of the temporary
     * file; elapsed_ms counts from start. */
    ok = poll_status_cache(&positions[i], &start, 3, delays_ms, 2, 0) == RECORDED_TOUR_OK;
    /* Sleep until the next fixed time, so that the rate does not drift. */
    time_add(&next, &period);
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
  }
  /* The copy reads the temporary file through fd and flushes it to
   * storage; then the map, the descriptor and the temporary file go. */
  ok = ok && recorded_tour_file_copy(id, fd) == RECORDED_TOUR_OK;
  munmap(map, (size_t)size);
  close(fd);
  remove_recorded_temp_file(id);
  return ok;
}

/* Plays recording id back: here each position is printed at its time; a
 * real daemon sends it to the head. */
static gboolean play(gint32 id) {
  const RecordedTourPosition *positions;
  void *map;
  gint32 fd, size, i;

  if (get_mmap_of_existing_file(&map, &fd, &size, id) != RECORDED_TOUR_OK)
    return FALSE;
  positions = map;
  for (i = 0; i < size / (gint32)sizeof(RecordedTourPosition); i++)
    printf("+%5d ms  pan %6d  tilt %6d  zoom %6d\n", (int)positions[i].elapsed_ms,
           (int)positions[i].pan, (int)positions[i].tilt, (int)positions[i].zoom);
  munmap(map, (size_t)size);
  close(fd);
  return TRUE;
}

int main(int argc, char **argv) {
  EventCounts counts = {0, 0, 0};
  RecordedTour *tour;
  gint32 seconds = 3, slot, id;
  int status = 0;

  if (argc == 3 && strcmp(argv[1], "--seconds") == 0)
    seconds = atoi(argv[2]);
  else if (argc != 1)
    seconds = 0;
  if (seconds < 1 || seconds > 3600) {
    fputs("usage: tour_daemon [--seconds 1..3600]\n", stderr);
    return 2;
  }
  openlog("tour_daemon", LOG_PID, LOG_DAEMON);

  /* The catalogue's semaphore; a fresh catalogue if there is none (one
   * that holds tours is never replaced). */
  tour_key_file_init();
  if (!tour_key_file_valid() && recordedtour_catalogue_generate(0) != RECORDED_TOUR_OK)
    return fail("generating the catalogue");

  /* The subscriptions. user_data must outlive them: counts lives until the
   * cleanups below have returned. */
  control_queue_events_init(on_queue_owner, &counts);
  initialize_subscriber_queue();
  preset_events_init(on_preset, &counts, CHANNEL);
  tour_moving_events_init();
  tour_moving_events_enable(on_move, &counts, CHANNEL);

  tour = RECORDED_TOUR(g_object_new(TYPE_RECORDED_TOUR, NULL));
  if (!create_tour(&slot, &id)) {
    status = fail("creating the tour");
    goto out;
  }
  tour->slot = slot;
  g_strlcpy(tour->name, "daemon", sizeof tour->name);
  printf("tour in slot %d, recording %d\n", (int)slot, (int)id);

  if (!publish(tour, RECORDED_TOUR_RECORDING) || !record(id, seconds * RATE_HZ)) {
    status = fail("recording");
  } else if (!publish(tour, RECORDED_TOUR_PLAYING) || !play(id)) {
    status = fail("playing");
  }
  if (!publish(tour, RECORDED_TOUR_STOPPED) && status == 0)
    status = fail("stopping");

out:
  /* Once these return, no callback runs any more. */
  tour_moving_events_disable(CHANNEL);
  preset_events_cleanup(CHANNEL);
  control_queue_events_cleanup();
  printf("events: %d control queue, %d preset, %d move\n",
         g_atomic_int_get(&counts.queue_events), g_atomic_int_get(&counts.preset_events),
         g_atomic_int_get(&counts.move_events));
  g_object_unref(tour);
  tour_key_file_finalize();
  closelog();
  return status;
}
