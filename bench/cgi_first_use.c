/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* What a process pays at its first poll and its first event subscription,
 * on the shared library: the first of each opens a platform library, the
 * second does not. Prints four times in microseconds: first poll, second
 * poll, first subscription (init and cleanup), second subscription. */
#include <stdio.h>
#include <time.h>

#include <recordedtour/recordedtour.h>

static double now_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e6 + (double)t.tv_nsec / 1e3;
}

static void on_owner(gpointer user_data, gint32 token, const gchar *owner) {
  (void)user_data;
  (void)token;
  (void)owner;
}

/* A group that is not published: one read, then the give-up (no retries). */
static double poll_us(void) {
  RecordedTourPosition p;
  double t0 = now_us();
  poll_status_cache(&p, NULL, 0, NULL, 0, 99);
  return now_us() - t0;
}

static double subscribe_us(void) {
  double t0 = now_us();
  control_queue_events_init(on_owner, NULL);
  control_queue_events_cleanup();
  return now_us() - t0;
}

int main(void) {
  double first_poll = poll_us(), second_poll = poll_us();
  double first_subscription = subscribe_us(), second_subscription = subscribe_us();
  printf("%.1f %.1f %.1f %.1f\n", first_poll, second_poll, first_subscription,
         second_subscription);
  return 0;
}
