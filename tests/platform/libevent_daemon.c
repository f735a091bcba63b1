/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* A daemon as integrators write them: its main loop is libevent's, it links
 * the shared library, and it subscribes to the presets and the movement of
 * channels 1 and 2. libevent's names (event_new, event_free, ...) are then
 * the first in the process's global scope; the library must still free
 * every event of the bus with the bus's own event_free.
 *
 * Built twice: linked with libevent ahead of the stand-in bus (a daemon that
 * links both), and linked with libevent alone, the library then opening the
 * stand-in on its own. The events are published in this process, from a
 * libevent timer, through the PTZ head simulator, which builds them without
 * libevent's names. Exit status 0 when every check holds. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include <event2/event.h>
#include <recordedtour/recordedtour.h>

#include "standin_bus.h"

static int failed;
static void expect(int ok, const char *what) {
  if (!ok) {
    fprintf(stderr, "FAILED: %s\n", what);
    failed++;
  }
}
#define CHECK(cond) expect((cond) != 0, #cond)

enum { CHANNELS = 2, ROUNDS = 3, MAX_CALLS = 64 };

/* What one channel's callback of one family received. */
typedef struct {
  int channel;
  int calls;
  int values[MAX_CALLS];
} Receiver;

static Receiver presets[CHANNELS + 1], movements[CHANNELS + 1];

static void record(Receiver *r, int value) {
  if (r->calls < MAX_CALLS)
    r->values[r->calls] = value;
  r->calls++;
}
static void on_preset(gpointer user_data, gint32 on_preset) { record(user_data, on_preset); }
static void on_moving(gpointer user_data, gboolean is_moving) { record(user_data, is_moving); }

/* The preset value of round r on channel n: it names both. */
static int preset_value(int channel, int round) { return 100 * channel + round; }
/* Channel 1 moves, channel 2 stands still. */
static int moving_value(int channel) { return channel == 1; }

/* From the daemon's own loop: every round publishes a preset and a movement
 * event on channels 1 to CHANNELS + 1, the last of which no one enabled. */
static void publish_rounds(evutil_socket_t fd, short what, void *arg) {
  (void)fd;
  (void)what;
  (void)arg;
  char value[16];
  for (int round = 0; round < ROUNDS; round++)
    for (int channel = 1; channel <= CHANNELS + 1; channel++) {
      snprintf(value, sizeof value, "%d", preset_value(channel, round));
      standin_bus_publish_preset(channel, value);
      standin_bus_publish_move(channel, moving_value(channel) ? "1" : "0");
    }
  standin_bus_flush();
}

static int seen(const Receiver *r, int value) {
  for (int i = 0; i < r->calls && i < MAX_CALLS; i++)
    if (r->values[i] == value)
      return 1;
  return 0;
}

/* Each event of an enabled channel reached that channel's callback exactly
 * once, and no other: each subscription names its channel. */
static void check_deliveries(void) {
  for (int channel = 1; channel <= CHANNELS; channel++) {
    const Receiver *p = &presets[channel], *m = &movements[channel];
    CHECK(p->calls == ROUNDS);
    CHECK(m->calls == ROUNDS);
    for (int round = 0; round < ROUNDS; round++)
      if (!seen(p, preset_value(channel, round))) {
        fprintf(stderr, "channel %d: preset %d not delivered\n", channel,
                preset_value(channel, round));
        failed++;
      }
    for (int i = 0; i < p->calls && i < MAX_CALLS; i++)
      if (p->values[i] / 100 != channel) {
        fprintf(stderr, "channel %d: got the preset %d of another channel\n", channel,
                p->values[i]);
        failed++;
      }
    for (int i = 0; i < m->calls && i < MAX_CALLS; i++)
      if (m->values[i] != moving_value(channel)) {
        fprintf(stderr, "channel %d: got the movement of another channel\n", channel);
        failed++;
      }
  }
}

int main(void) {
  /* The precondition: libevent's event_free is the one the global scope
   * gives, so that a library looking there would find it. */
  Dl_info where;
  void *global_free = dlsym(RTLD_DEFAULT, "event_free");
  if (global_free == NULL || dladdr(global_free, &where) == 0 ||
      strstr(where.dli_fname, "libevent") == NULL) {
    fprintf(stderr, "FAILED: event_free of the global scope is not libevent's (%s)\n",
            global_free != NULL && dladdr(global_free, &where) ? where.dli_fname : "none");
    return 1;
  }
  struct event_base *base = event_base_new();
  if (base == NULL) {
    fprintf(stderr, "FAILED: no libevent base\n");
    return 1;
  }

  initialize_subscriber_queue();
  tour_moving_events_init();
  for (int channel = 1; channel <= CHANNELS; channel++) {
    presets[channel].channel = movements[channel].channel = channel;
    preset_events_init(on_preset, &presets[channel], channel);
    tour_moving_events_enable(on_moving, &movements[channel], channel);
  }
  if (standin_bus_open(TOUR_EVENTBUS_SONAME) != 0)
    return 1;
  StandinBusStats stats;
  standin_bus_stats(&stats);
  CHECK(stats.subscriptions == 2 * CHANNELS);

  /* libevent's own events keep working beside the bus's. */
  struct event *tick = evtimer_new(base, publish_rounds, NULL);
  struct timeval now = {0, 0};
  CHECK(tick != NULL && evtimer_add(tick, &now) == 0);
  CHECK(event_base_dispatch(base) == 1); /* 1: nothing left to wait for */
  event_free(tick);
  event_base_free(base);

  check_deliveries();
  for (int channel = 1; channel <= CHANNELS; channel++) {
    preset_events_cleanup(channel);
    tour_moving_events_disable(channel);
  }
  standin_bus_stats(&stats);
  CHECK(stats.published == 2 * ROUNDS * (CHANNELS + 1));
  /* One copy per event of an enabled channel, none of the channel that
   * nothing subscribed to. */
  CHECK(stats.delivered == 2 * ROUNDS * CHANNELS);
  /* Every copy delivered was freed by the bus's own event_free. */
  CHECK(stats.freed == stats.delivered);
  CHECK(stats.bad_frees == 0);
  CHECK(stats.live == 0);
  CHECK(stats.subscriptions == 0);
  if (failed == 0)
    printf("%llu events delivered beside libevent %s, each freed by the bus\n",
           (unsigned long long)stats.delivered, event_get_version());
  return failed == 0 ? 0 : 1;
}
