/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The simulated PTZ control of tourctl demo: a head that moves on its own,
 * publishing its position into the simulated status cache, and the PTZ
 * events the control publishes on the simulated event bus. Builds for the
 * simulated platform only. */
#ifndef TOURCTL_DEMO_HEAD_H
#define TOURCTL_DEMO_HEAD_H

#include <pthread.h>
#include <time.h>

#include <glib.h>

/* Where the head is along its sweep at progress permille (0 to 1000): pan
 * from 0 to 9000 steps, tilt up to 1500 and back, zoom from 1000 to 4000. */
void demo_head_path(int permille, gint32 *pan, gint32 *tilt, gint32 *zoom);

/* Publishes a position of head index as the PTZ control does (group
 * "PTZ_POSITION_IS<index>"). 0, or -1 with errno. */
int demo_head_publish(unsigned index, gint32 pan, gint32 tilt, gint32 zoom);

/* A head sweeping along demo_head_path over duration_ms, publishing its
 * position every 20 ms from a thread of its own until stopped. */
struct demo_head {
  unsigned index;
  gint32 duration_ms;
  struct timespec start; /* get_time() stamp of the start of the sweep */
  pthread_t thread;
  pthread_mutex_t lock;
  int stop;
  int failed; /* a publication failed; errno in error */
  int error;
};
/* Starts the sweep now. 0, or -1 if the thread cannot be started. */
int demo_head_start(struct demo_head *head, unsigned index, gint32 duration_ms);
/* Stops the thread and waits for it. 0, or -1 if a publication had failed
 * (errno set to its error). */
int demo_head_stop(struct demo_head *head);

/* The PTZ events, published and then waited for (eventbus_flush), so that
 * this process's subscriptions have handled them when the call returns. */
void demo_publish_owner(gint32 token, const char *owner);
void demo_publish_preset(gint32 channel, gint32 on_preset, gint32 preset_token);
void demo_publish_move(gint32 channel, gboolean moving);

#endif
