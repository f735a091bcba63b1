/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Recording and playing one tour through the library (see session.h).
 *
 * A recording is written through the shared map of a new recording file
 * (get_mmap_of_new_file), sized for the longest recording; at its end the
 * temporary file is cut to the positions taken, stored in one piece
 * (recorded_tour_file_copy: the earlier recording or the new one, never a
 * part) and removed. Each status change is published into the catalogue
 * through the tour's RecordedTour. */
#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <syslog.h>
#include <unistd.h>

#include "session.h"
#include "sim_head.h"

#define MAX_POSITIONS (SESSION_RATE_HZ * SESSION_MAX_SECONDS)

static const struct timespec period = {0, 1000000000L / SESSION_RATE_HZ};

void session_init(Session *s) {
  memset(s, 0, sizeof *s);
  s->state = SESSION_IDLE;
  s->tour = RECORDED_TOUR(g_object_new(TYPE_RECORDED_TOUR, NULL));
  s->id = -1;
  s->fd = -1;
}

void session_finish(Session *s) {
  session_stop(s);
  g_object_unref(s->tour);
  s->tour = NULL;
}

/* All ten slots from one locked read; a slot not in use has id -1. */
static gboolean fetch_all(RecordedTourInfo *infos) {
  gint32 i;

  /* A slot whose group is missing is left as it is: start from "no tour". */
  memset(infos, 0, CATALOGUE_SLOTS * sizeof *infos);
  for (i = 0; i < CATALOGUE_SLOTS; i++)
    infos[i].id = -1;
  return tour_key_file_recorded_tour_fetch_all_recorded_tours(infos, CATALOGUE_SLOTS) ==
         RECORDED_TOUR_OK;
}

/* The tour whose recording id is id: its slot and values. */
static gboolean find_tour(gint32 id, gint32 *slot, RecordedTourInfo *info) {
  RecordedTourInfo infos[CATALOGUE_SLOTS];
  gint32 i;

  if (!fetch_all(infos))
    return FALSE;
  for (i = 0; i < CATALOGUE_SLOTS; i++)
    if (infos[i].id == id) {
      *slot = i;
      *info = infos[i];
      return TRUE;
    }
  return FALSE;
}

/* Publishes a new status of the tour into its catalogue slot. */
static gboolean publish(Session *s, RecordedTourStatus status) {
  s->tour->status = status;
  return recorded_tour_update_status_in_keyfile(s->tour) == RECORDED_TOUR_OK;
}

/* Why tour id cannot be taken now, or NULL. */
static const char *busy(const Session *s, gint32 id) {
  if (s->state == SESSION_RECORDING)
    return s->id == id ? "this tour is being recorded" : "another tour is being recorded";
  if (s->state == SESSION_PLAYING)
    return s->id == id ? "this tour is playing" : "another tour is playing";
  return NULL;
}

/* Makes the session the tour of id: its object, its head, its loop delay. */
static const char *take_tour(Session *s, gint32 id) {
  RecordedTourInfo info;
  gint32 slot;

  if (!find_tour(id, &slot, &info))
    return "no such tour";
  recorded_tour_clear(s->tour);
  s->tour->slot = slot;
  g_strlcpy(s->tour->name, info.name, sizeof s->tour->name);
  s->id = id;
  /* Camera N is image source N, and its head the head N - 1. */
  s->head = info.camera >= 1 && info.camera <= IMAGE_SOURCES ? (guint32)(info.camera - 1) : 0;
  /* The loop delay in seconds; a value out of reason is taken as none. */
  s->loop_delay_ms = info.loopdelay > 0 && info.loopdelay <= 86400 ? info.loopdelay * 1000 : 0;
  return NULL;
}

const char *session_record_start(Session *s, gint32 id) {
  const char *why = busy(s, id);
  void *map;

  if (why == NULL)
    why = take_tour(s, id);
  if (why != NULL)
    return why;
  s->had_recording = recorded_tour_file_exists(id);
  if (get_mmap_of_new_file(&map, &s->fd, &s->size, id,
                           MAX_POSITIONS * (gint32)sizeof(RecordedTourPosition)) !=
      RECORDED_TOUR_OK)
    return "the recording file could not be made";
  s->map = map;
  s->count = 0;
  s->missed = 0;
  s->state = SESSION_RECORDING;
  if (!publish(s, RECORDED_TOUR_RECORDING)) {
    session_stop(s); /* nothing recorded: nothing stored */
    return "the catalogue did not take the status";
  }
  get_time(&s->start);
  s->next = s->start;
  return NULL;
}

/* Ends the recording: the positions taken are stored in one piece, or, when
 * there are none, the earlier recording stays (and where there was none,
 * the empty file that get_mmap_of_new_file made for it goes). */
static gboolean store(Session *s) {
  gboolean stored = FALSE;

  munmap(s->map, (size_t)s->size);
  s->map = NULL;
  /* The temporary file was sized for the longest recording: it is cut to
   * what was recorded, and the copy takes all of it. */
  if (s->count > 0 &&
      ftruncate(s->fd, (off_t)s->count * (off_t)sizeof(RecordedTourPosition)) == 0)
    stored = recorded_tour_file_copy(s->id, s->fd) == RECORDED_TOUR_OK;
  close(s->fd);
  s->fd = -1;
  remove_recorded_temp_file(s->id);
  if (!stored && !s->had_recording)
    remove_recorded_tour_file(s->id);
  return stored;
}

const char *session_record_stop(Session *s, gint32 *id, gint32 *count) {
  gboolean stored;

  if (s->state != SESSION_RECORDING)
    return "no recording is under way";
  *id = s->id;
  *count = s->count;
  stored = store(s);
  s->state = SESSION_IDLE;
  publish(s, RECORDED_TOUR_STOPPED);
  if (!stored && *count > 0)
    return "the recording could not be stored";
  if (!stored)
    return "no position was recorded";
  return NULL;
}

void session_record_discard(Session *s) {
  if (s->state == SESSION_RECORDING) {
    s->count = 0; /* nothing to store */
    session_stop(s);
  }
}

const char *session_play(Session *s, gint32 id) {
  const char *why = busy(s, id);
  void *map;
  gint32 fd, size;

  if (why == NULL)
    why = take_tour(s, id);
  if (why != NULL)
    return why;
  if (!recorded_tour_file_exists(id) || get_mmap_of_existing_file(&map, &fd, &size, id) != RECORDED_TOUR_OK)
    return "the tour has no recording";
  /* The map stays valid without the descriptor, and keeps its bytes when
   * the tour is recorded again meanwhile. */
  close(fd);
  if (size < (gint32)sizeof(RecordedTourPosition)) {
    munmap(map, (size_t)size);
    return "the tour has no recording";
  }
  s->points = map;
  s->size = size;
  s->n_points = size / (gint32)sizeof(RecordedTourPosition);
  s->index = 0;
  s->passes = 0;
  s->state = SESSION_PLAYING;
  if (!publish(s, RECORDED_TOUR_PLAYING)) {
    session_stop(s);
    return "the catalogue did not take the status";
  }
  get_time(&s->start);
  s->next = s->start;
  return NULL;
}

void session_stop(Session *s) {
  gint32 id, count;

  if (s->state == SESSION_RECORDING) {
    session_record_stop(s, &id, &count);
  } else if (s->state == SESSION_PLAYING) {
    munmap((void *)s->points, (size_t)s->size);
    s->points = NULL;
    s->state = SESSION_IDLE;
    publish(s, RECORDED_TOUR_STOPPED);
  }
}

const char *session_rename(Session *s, gint32 id, const char *name) {
  RecordedTourParam param;
  RecordedTourInfo info;
  gint32 slot;

  (void)s;
  if (!find_tour(id, &slot, &info))
    return "no such tour";
  memset(&param, 0, sizeof param);
  param.code = RECORDED_TOUR_PARAM_NAME;
  param.slot = slot;
  g_strlcpy(param.str_value, name, sizeof param.str_value);
  if (tour_key_file_recorded_tour_set_param(&param) != RECORDED_TOUR_OK)
    return "the catalogue did not take the name";
  return NULL;
}

const char *session_delete(Session *s, gint32 id) {
  RecordedTourInfo info;
  gint32 slot;

  if (s->state != SESSION_IDLE && s->id == id)
    return busy(s, id);
  if (!find_tour(id, &slot, &info))
    return "no such tour";
  if (tour_key_file_recorded_tour_delete_recorded_tour(slot) != RECORDED_TOUR_OK)
    return "the catalogue did not delete the tour";
  /* The recording goes with its tour; the id is free for the next one. */
  if (recorded_tour_file_exists(id))
    remove_recorded_tour_file(id);
  return NULL;
}

void session_describe(const Session *s, char *out, size_t size) {
  if (s->state == SESSION_RECORDING)
    g_snprintf(out, size, "recording %d %d", (int)s->id, (int)s->count);
  else if (s->state == SESSION_PLAYING)
    g_snprintf(out, size, "playing %d %d %d", (int)s->id, (int)s->index, (int)s->n_points);
  else
    g_strlcpy(out, "idle", size);
}

gboolean session_deadline(const Session *s, struct timespec *when) {
  if (s->state == SESSION_IDLE)
    return FALSE;
  *when = s->next;
  return TRUE;
}

/* Takes the position of the head into the map. A read that fails is retried
 * three times fast, then after 10 and 100 ms; one that fails even so leaves
 * this tick out, and is counted. */
static void record_tick(Session *s) {
  static const guint32 delays_ms[] = {10, 100};

  if (poll_status_cache(&s->map[s->count], &s->start, 3, delays_ms, 2, s->head) ==
      RECORDED_TOUR_OK)
    s->count++;
  else
    s->missed++;
  /* The next tick at a fixed time from the last, so that the rate does not
   * drift. */
  time_add(&s->next, &period);
  if (s->count == MAX_POSITIONS) {
    gint32 id, count;
    syslog(LOG_NOTICE, "recording of tour %d reached %d s, stored", (int)s->id,
           SESSION_MAX_SECONDS);
    session_record_stop(s, &id, &count);
  }
}

/* The time of position i from the start of its pass: the recording's
 * offsets, counted from its first position. */
static struct timespec due(const Session *s, gint32 i) {
  gint32 ms = s->points[i].elapsed_ms - s->points[0].elapsed_ms;
  struct timespec at = s->start, offset;

  offset.tv_sec = ms > 0 ? ms / 1000 : 0;
  offset.tv_nsec = ms > 0 ? (long)(ms % 1000) * 1000000L : 0;
  time_add(&at, &offset);
  return at;
}

/* Moves the head to every position that is due, in order; after the last
 * one, the next pass starts after the loop delay. */
static void play_tick(Session *s) {
  struct timespec now, delay;

  get_time(&now);
  if (s->index == s->n_points) { /* the loop delay is over: a new pass */
    s->start = now;
    s->index = 0;
  }
  while (s->index < s->n_points) {
    struct timespec at = due(s, s->index);
    const RecordedTourPosition *p = &s->points[s->index];
    if (time_cmp(&at, &now) > 0) {
      s->next = at;
      return;
    }
    if (!sim_head_move(s->head, p->pan, p->tilt, p->zoom))
      syslog(LOG_WARNING, "the head could not be moved");
    if (s->on_point != NULL)
      s->on_point(p, s->on_point_data);
    s->index++;
  }
  s->passes++;
  s->next = now;
  delay.tv_sec = s->loop_delay_ms / 1000;
  delay.tv_nsec = 0;
  time_add(&s->next, &delay);
}

void session_tick(Session *s) {
  if (s->state == SESSION_RECORDING)
    record_tick(s);
  else if (s->state == SESSION_PLAYING)
    play_tick(s);
}

void session_reset_statuses(void) {
  RecordedTourInfo infos[CATALOGUE_SLOTS];
  RecordedTourParam param;
  gint32 i;

  if (!fetch_all(infos))
    return;
  for (i = 0; i < CATALOGUE_SLOTS; i++) {
    if (infos[i].id == -1 || strcmp(infos[i].status, RECORDEDTOUR_STATUS_STOPPED) == 0)
      continue;
    memset(&param, 0, sizeof param);
    param.code = RECORDED_TOUR_PARAM_STATUS;
    param.slot = i;
    g_strlcpy(param.str_value, RECORDEDTOUR_STATUS_STOPPED, sizeof param.str_value);
    tour_key_file_recorded_tour_set_param(&param);
  }
}
