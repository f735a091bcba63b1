/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

#include "demo_head.h"

#include <errno.h>
#include <stdio.h>

#include <eventbus_sim.h>
#include <statuscache_sim.h>

#include <recordedtour/utils.h>

/* Simulates a moving PTZ head and the events of its control. Starting a head launches a thread
   that turns elapsed time into a progress in permille, maps that to a position and publishes it,
   until it is told to stop or a publication fails. The stop flag and the failure fields are shared
   with the thread under the head's mutex, and stopping joins the thread before it reads the
   outcome. The event functions format their numbers as text and flush the bus after publishing. */
void demo_head_path(int permille, gint32 *pan, gint32 *tilt, gint32 *zoom) {
  if (permille < 0)
    permille = 0;
  /* Past its duration the head rests at the end of the path: 1200 becomes 1000, which gives pan
     9000, tilt 0 and zoom 4000. */
  if (permille > 1000)
    permille = 1000;
  *pan = 9 * permille;
  *tilt = 3 * (permille <= 500 ? permille : 1000 - permille);
  *zoom = 1000 + 3 * permille;
}

int demo_head_publish(unsigned index, gint32 pan, gint32 tilt, gint32 zoom) {
  char group[32];
  const sc_sim_value position[] = {
      {"PAN_MECH_STEPS", pan}, {"TILT_MECH_STEPS", tilt}, {"ZOOM_QELVA", zoom}};
  snprintf(group, sizeof group, "PTZ_POSITION_IS%u", index);
  return sc_sim_set_values(group, position, 3);
}

static gint32 ms_since(const struct timespec *start) {
  struct timespec now;
  get_time(&now);
  /* The difference is left in now: 1 s and 250000000 ns give 1250 ms. */
  time_sub(&now, start);
  return (gint32)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

static void *sweep(void *arg) {
  struct demo_head *head = arg;
  const struct timespec step = {0, 20 * 1000 * 1000};
  for (;;) {
    pthread_mutex_lock(&head->lock);
    /* The flag is copied under the lock and tested outside it, so the lock is not held while
       publishing or sleeping. */
    const int stop = head->stop;
    pthread_mutex_unlock(&head->lock);
    if (stop)
      return NULL;
    gint32 pan, tilt, zoom;
    const gint32 ms = ms_since(&head->start);
    /* The product is made in 64 bits because ms * 1000 passes the int32 range after about 36
       minutes. At 2500 ms of 10000 the progress is 250 permille. */
    demo_head_path((int)((gint64)ms * 1000 / head->duration_ms), &pan, &tilt, &zoom);
    if (demo_head_publish(head->index, pan, tilt, zoom) != 0) {
      pthread_mutex_lock(&head->lock);
      head->failed = 1;
      /* errno belongs to this thread, so it is stored for demo_head_stop to hand to the caller's
         thread. */
      head->error = errno;
      pthread_mutex_unlock(&head->lock);
      return NULL;
    }
    nanosleep(&step, NULL);
  }
}

int demo_head_start(struct demo_head *head, unsigned index, gint32 duration_ms) {
  head->index = index;
  /* At least 1, because sweep divides by it. */
  head->duration_ms = duration_ms > 0 ? duration_ms : 1;
  head->stop = 0;
  head->failed = 0;
  head->error = 0;
  /* The fields, the start time and the mutex must be ready before pthread_create, since the thread
     may read them at once. */
  get_time(&head->start);
  pthread_mutex_init(&head->lock, NULL);
  if (pthread_create(&head->thread, NULL, sweep, head) != 0) {
    pthread_mutex_destroy(&head->lock);
    return -1;
  }
  return 0;
}

/* Ends a sweep that was started successfully. It joins the thread and destroys the mutex, so it
   may be called once per start; it also works when the thread has already ended on a failure. */
int demo_head_stop(struct demo_head *head) {
  pthread_mutex_lock(&head->lock);
  head->stop = 1;
  pthread_mutex_unlock(&head->lock);
  /* The lock must be free by now, as the thread takes it to see the flag. The wait lasts about one
     20 ms step at most, plus a publication under way. */
  pthread_join(head->thread, NULL);
  pthread_mutex_destroy(&head->lock);
  /* No lock is needed after the join, since the thread that wrote these fields is gone. */
  if (head->failed) {
    errno = head->error;
    return -1;
  }
  return 0;
}

static void publish(Event *event) {
  event_publish(event);
  eventbus_flush();
}

static void channel_name(char *out, size_t size, gint32 channel) {
  snprintf(out, size, "Channel_%d", (int)channel);
}

void demo_publish_owner(gint32 token, const char *owner) {
  /* Large enough for the longest int32, "-2147483648", which takes 11 characters and the
     terminator. */
  char token_text[16];
  snprintf(token_text, sizeof token_text, "%d", (int)token);
  /* The names and values go in pairs, and the NULL ends the variable argument list. */
  publish(event_new_with_values("topic0", "PTZController", "topic1", "ControlQueue",
                                "queue_owner", owner, "PTZConfigurationToken", token_text,
                                NULL));
}

void demo_publish_preset(gint32 channel, gint32 on_preset, gint32 preset_token) {
  char topic2[32], value[16], token[16];
  channel_name(topic2, sizeof topic2, channel);
  snprintf(value, sizeof value, "%d", (int)on_preset);
  snprintf(token, sizeof token, "%d", (int)preset_token);
  publish(event_new_with_values("topic0", "PTZController", "topic1", "PTZPresets", "topic2",
                                topic2, "on_preset", value, "PresetToken", token, NULL));
}

void demo_publish_move(gint32 channel, gboolean moving) {
  char topic2[32];
  channel_name(topic2, sizeof topic2, channel);
  publish(event_new_with_values("topic0", "PTZController", "topic1", "Move", "topic2", topic2,
                                "is_moving", moving ? "1" : "0", NULL));
}
