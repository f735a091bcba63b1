/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The simulated head: its position, preset and movement, and the playback
 * of a list of points from a thread of its own.
 *
 * One operation at a time: a place, a move or a playback (from its start to
 * its end) marks the head busy, and another one meanwhile is refused with
 * EBUSY. Nothing is published while a lock is held, since a publication
 * waits for this process's subscriptions, whose handlers may ask the head's
 * state. The locks are pthread ones, which ThreadSanitizer sees. */
#include <errno.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <glib.h>

#include "export.h"
#include "ptzsim.h"

struct ptzsim_head {
  unsigned index;
  int channel;

  pthread_mutex_t lock; /* the fields below */
  pthread_cond_t changed; /* on the monotonic clock */
  ptzsim_point position;
  int32_t preset; /* the preset it is at, or PTZSIM_NO_PRESET */
  int moving, busy, playing, started, stop;
  int error; /* errno of the playback's failed publication, or 0 */

  /* The playback: set before its thread starts, read only by it. */
  ptzsim_point *points;
  size_t n;
  ptzsim_point_func on_point;
  void *user_data;
  struct timespec start;

  pthread_mutex_t join_lock; /* the thread and joinable */
  pthread_t thread;
  int joinable;
};

PTZSIM_API ptzsim_head *ptzsim_head_new(unsigned index, int channel) {
  ptzsim_head *head = g_new0(ptzsim_head, 1);
  pthread_condattr_t attr;
  head->index = index;
  head->channel = channel;
  head->preset = PTZSIM_NO_PRESET;
  pthread_mutex_init(&head->lock, NULL);
  pthread_mutex_init(&head->join_lock, NULL);
  pthread_condattr_init(&attr);
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&head->changed, &attr);
  pthread_condattr_destroy(&attr);
  return head;
}

PTZSIM_API void ptzsim_head_free(ptzsim_head *head) {
  if (head == NULL)
    return;
  ptzsim_head_stop(head);
  pthread_cond_destroy(&head->changed);
  pthread_mutex_destroy(&head->join_lock);
  pthread_mutex_destroy(&head->lock);
  g_free(head->points);
  g_free(head);
}

/* Marks the head busy; FALSE (errno EBUSY) if it already was. */
static gboolean take(ptzsim_head *head) {
  pthread_mutex_lock(&head->lock);
  const int was_busy = head->busy;
  head->busy = 1;
  pthread_mutex_unlock(&head->lock);
  if (was_busy)
    errno = EBUSY;
  return !was_busy;
}

static void release(ptzsim_head *head) {
  pthread_mutex_lock(&head->lock);
  head->busy = 0;
  pthread_mutex_unlock(&head->lock);
}

/* Publishes the position and keeps it. 0, or -1 with errno. */
static int publish_position(ptzsim_head *head, const ptzsim_point *at) {
  if (ptzsim_publish_position(head->index, at->pan, at->tilt, at->zoom) != 0)
    return -1;
  pthread_mutex_lock(&head->lock);
  head->position = *at;
  pthread_mutex_unlock(&head->lock);
  return 0;
}

/* Leaves the preset the head is at, unless it is keep. */
static void leave_preset(ptzsim_head *head, int32_t keep) {
  pthread_mutex_lock(&head->lock);
  const int32_t preset = head->preset;
  if (preset != keep)
    head->preset = PTZSIM_NO_PRESET;
  pthread_mutex_unlock(&head->lock);
  if (preset != PTZSIM_NO_PRESET && preset != keep)
    ptzsim_publish_preset(head->channel, 0, preset);
}

static void set_moving(ptzsim_head *head, int moving) {
  pthread_mutex_lock(&head->lock);
  head->moving = moving;
  pthread_mutex_unlock(&head->lock);
  ptzsim_publish_move(head->channel, moving);
}

PTZSIM_API int ptzsim_head_place(ptzsim_head *head, int32_t pan, int32_t tilt, int32_t zoom,
                                 int32_t preset) {
  const ptzsim_point at = {pan, tilt, zoom, 0};
  if (!take(head))
    return -1;
  int rc = publish_position(head, &at);
  if (rc == 0) {
    leave_preset(head, preset);
    pthread_mutex_lock(&head->lock);
    const int reached = preset != PTZSIM_NO_PRESET && head->preset != preset;
    head->preset = preset;
    pthread_mutex_unlock(&head->lock);
    if (reached)
      ptzsim_publish_preset(head->channel, 1, preset);
  }
  const int saved = errno;
  release(head);
  errno = saved;
  return rc;
}

PTZSIM_API int ptzsim_head_move_to(ptzsim_head *head, int32_t pan, int32_t tilt,
                                   int32_t zoom) {
  const ptzsim_point at = {pan, tilt, zoom, 0};
  if (!take(head))
    return -1;
  leave_preset(head, PTZSIM_NO_PRESET);
  set_moving(head, 1);
  const int rc = publish_position(head, &at);
  const int saved = errno;
  set_moving(head, 0);
  release(head);
  errno = saved;
  return rc;
}

static struct timespec due_at(const struct timespec *start, int32_t at_ms) {
  struct timespec due = *start;
  const int64_t ms = at_ms > 0 ? at_ms : 0;
  due.tv_sec += (time_t)(ms / 1000);
  due.tv_nsec += (long)(ms % 1000) * 1000000L;
  if (due.tv_nsec >= 1000000000L) {
    due.tv_sec++;
    due.tv_nsec -= 1000000000L;
  }
  return due;
}

static int reached(const struct timespec *due) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec > due->tv_sec || (now.tv_sec == due->tv_sec && now.tv_nsec >= due->tv_nsec);
}

/* Waits until due or a stop; TRUE when stopped. */
static gboolean sleep_until(ptzsim_head *head, const struct timespec *due) {
  pthread_mutex_lock(&head->lock);
  while (!head->stop && !reached(due))
    pthread_cond_timedwait(&head->changed, &head->lock, due);
  const int stop = head->stop;
  pthread_mutex_unlock(&head->lock);
  return stop;
}

static void *playback(void *arg) {
  ptzsim_head *head = arg;
  leave_preset(head, PTZSIM_NO_PRESET);
  set_moving(head, 1);
  pthread_mutex_lock(&head->lock);
  head->started = 1;
  pthread_cond_broadcast(&head->changed);
  pthread_mutex_unlock(&head->lock);

  int error = 0;
  for (size_t i = 0; i < head->n; i++) {
    const struct timespec due = due_at(&head->start, head->points[i].at_ms);
    if (sleep_until(head, &due))
      break;
    if (publish_position(head, &head->points[i]) != 0) {
      error = errno;
      break;
    }
    if (head->on_point != NULL)
      head->on_point(&head->points[i], head->user_data);
  }
  set_moving(head, 0);
  pthread_mutex_lock(&head->lock);
  head->error = error;
  head->playing = 0;
  head->busy = 0;
  pthread_cond_broadcast(&head->changed);
  pthread_mutex_unlock(&head->lock);
  return NULL;
}

/* Joins a playback's thread, if there is one. */
static void join(ptzsim_head *head) {
  pthread_mutex_lock(&head->join_lock);
  if (head->joinable) {
    pthread_join(head->thread, NULL);
    head->joinable = 0;
  }
  pthread_mutex_unlock(&head->join_lock);
}

PTZSIM_API int ptzsim_head_play(ptzsim_head *head, const ptzsim_point *points, size_t n,
                                ptzsim_point_func on_point, void *user_data) {
  if (points == NULL && n > 0) {
    errno = EINVAL;
    return -1;
  }
  if (!take(head))
    return -1;
  join(head); /* an earlier playback's thread, which has ended */
  g_free(head->points);
  head->points = n > 0 ? g_memdup2(points, n * sizeof *points) : NULL;
  head->n = n;
  head->on_point = on_point;
  head->user_data = user_data;
  clock_gettime(CLOCK_MONOTONIC, &head->start);
  pthread_mutex_lock(&head->lock);
  head->playing = 1;
  head->started = 0;
  head->stop = 0;
  head->error = 0;
  pthread_mutex_unlock(&head->lock);

  pthread_mutex_lock(&head->join_lock);
  const int failed = pthread_create(&head->thread, NULL, playback, head);
  head->joinable = failed == 0;
  pthread_mutex_unlock(&head->join_lock);
  pthread_mutex_lock(&head->lock);
  if (failed != 0)
    head->playing = head->busy = 0;
  while (failed == 0 && !head->started)
    pthread_cond_wait(&head->changed, &head->lock);
  pthread_mutex_unlock(&head->lock);
  if (failed != 0)
    errno = failed;
  return failed != 0 ? -1 : 0;
}

PTZSIM_API int ptzsim_head_wait(ptzsim_head *head) {
  join(head);
  pthread_mutex_lock(&head->lock);
  const int error = head->error;
  pthread_mutex_unlock(&head->lock);
  if (error != 0) {
    errno = error;
    return -1;
  }
  return 0;
}

PTZSIM_API int ptzsim_head_stop(ptzsim_head *head) {
  pthread_mutex_lock(&head->lock);
  if (head->playing) {
    head->stop = 1;
    pthread_cond_broadcast(&head->changed);
  }
  pthread_mutex_unlock(&head->lock);
  return ptzsim_head_wait(head);
}

PTZSIM_API void ptzsim_head_get_state(ptzsim_head *head, ptzsim_point *position, int *moving,
                                      int *playing) {
  pthread_mutex_lock(&head->lock);
  if (position != NULL)
    *position = head->position;
  if (moving != NULL)
    *moving = head->moving;
  if (playing != NULL)
    *playing = head->playing;
  pthread_mutex_unlock(&head->lock);
}
