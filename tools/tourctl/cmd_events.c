/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* tourctl events watch: the PTZ events as the library's callbacks see them;
 * tourctl sim event: publishes one on the simulated event bus (development
 * builds). */
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <recordedtour/events.h>

#include "tourctl.h"

#ifdef TOURCTL_SIM_PLATFORM
#include <eventbus_sim.h>
#endif

static pthread_mutex_t watch_lock = PTHREAD_MUTEX_INITIALIZER;
static long watch_remaining; /* lines still to print; -1 without a limit */
static pthread_t watch_main;
static int watch_channels[IMAGE_SOURCES + 1]; /* user data of channel n: its number */

/* One line per callback: the wall-clock time, the kind and the values. The
 * callbacks run on the bus's thread; the main thread waits for a signal. */
static void watch_print(const char *format, ...) {
  struct timespec now;
  struct tm tm;
  char stamp[16];
  va_list ap;
  clock_gettime(CLOCK_REALTIME, &now);
  localtime_r(&now.tv_sec, &tm);
  strftime(stamp, sizeof stamp, "%H:%M:%S", &tm);
  pthread_mutex_lock(&watch_lock);
  if (watch_remaining != 0) {
    printf("%s.%03ld ", stamp, now.tv_nsec / 1000000);
    va_start(ap, format);
    vprintf(format, ap);
    va_end(ap);
    putchar('\n');
    fflush(stdout);
    if (watch_remaining > 0 && --watch_remaining == 0)
      pthread_kill(watch_main, SIGUSR1);
  }
  pthread_mutex_unlock(&watch_lock);
}

static void on_owner(gpointer user_data, gint32 token, const gchar *owner) {
  (void)user_data;
  watch_print("owner token=%d owner=%s", (int)token, owner);
}

static void on_preset(gpointer user_data, gint32 value) {
  watch_print("preset channel=%d on_preset=%d", *(const int *)user_data, (int)value);
}

static void on_move(gpointer user_data, gboolean is_moving) {
  watch_print("move channel=%d is_moving=%d", *(const int *)user_data, (int)is_moving);
}

static int cmd_watch(int argc, char **argv) {
  int wanted[IMAGE_SOURCES + 1] = {0};
  int any_channel = 0, count = -1, sig = 0;
  sigset_t signals;
  for (int i = 1; i < argc; i++) {
    int value = 0;
    if (i + 1 >= argc || tourctl_parse_int(argv[i + 1], &value) != 0)
      return tourctl_fail(TOURCTL_USAGE, "events watch: bad or missing number after '%s'",
                          argv[i]);
    if (strcmp(argv[i], "--channel") == 0 && value >= 1 && value <= IMAGE_SOURCES) {
      wanted[value] = 1;
      any_channel = 1;
    } else if (strcmp(argv[i], "--count") == 0 && value > 0) {
      count = value;
    } else {
      return tourctl_fail(TOURCTL_USAGE, "events watch: '%s %s' (channels are 1 to %d)",
                          argv[i], argv[i + 1], IMAGE_SOURCES);
    }
    i++;
  }

  /* Blocked before the bus starts its threads, so that only sigwait below
   * receives them. */
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &signals, NULL);
  watch_main = pthread_self();
  watch_remaining = count;

#ifdef TOURCTL_SIM_PLATFORM
  if (eventbus_sim_address() == NULL)
    fprintf(stderr, "tourctl: EVENTBUS_ADDRESS is not set: only events of this process "
                    "can be seen\n");
#endif
  initialize_subscriber_queue();
  tour_moving_events_init();
  control_queue_events_init(on_owner, NULL);
  printf("# watching the control queue and, on channel");
  for (int c = 1; c <= IMAGE_SOURCES; c++) {
    watch_channels[c] = c;
    if (any_channel && !wanted[c])
      continue;
    preset_events_init(on_preset, &watch_channels[c], c);
    tour_moving_events_enable(on_move, &watch_channels[c], c);
    printf(" %d", c);
  }
  printf(", presets and movement\n");
  fflush(stdout);

  sigwait(&signals, &sig);
  for (int c = 1; c <= IMAGE_SOURCES; c++) {
    preset_events_cleanup(c);
    tour_moving_events_disable(c);
  }
  control_queue_events_cleanup();
  return TOURCTL_OK;
}

#ifdef TOURCTL_SIM_PLATFORM
#define SIM_EVENT_ARGS "owner TOKEN OWNER | preset CHANNEL ON_PRESET [TOKEN] | move CHANNEL IS_MOVING"

static int cmd_sim_event(int argc, char **argv) {
  int channel = 0;
  char topic2[32];
  Event *event = NULL;
  if (argc == 4 && strcmp(argv[1], "owner") == 0) {
    event = event_new_with_values("topic0", "PTZController", "topic1", "ControlQueue",
                                  "queue_owner", argv[3], "PTZConfigurationToken", argv[2],
                                  NULL);
  } else if (argc >= 4 && tourctl_parse_int(argv[2], &channel) == 0) {
    snprintf(topic2, sizeof topic2, "Channel_%d", channel);
    if (strcmp(argv[1], "preset") == 0 && argc <= 5)
      event = event_new_with_values("topic0", "PTZController", "topic1", "PTZPresets",
                                    "topic2", topic2, "on_preset", argv[3], "PresetToken",
                                    argc == 5 ? argv[4] : "0", NULL);
    else if (strcmp(argv[1], "move") == 0 && argc == 4)
      event = event_new_with_values("topic0", "PTZController", "topic1", "Move", "topic2",
                                    topic2, "is_moving", argv[3], NULL);
  }
  if (event == NULL)
    return tourctl_fail(TOURCTL_USAGE, "usage: tourctl sim event %s", SIM_EVENT_ARGS);
  if (eventbus_sim_address() == NULL)
    fprintf(stderr, "tourctl: EVENTBUS_ADDRESS is not set: the event stays in this process\n");
  event_publish(event);
  eventbus_flush();
  return TOURCTL_OK;
}
#endif

const struct tourctl_command tourctl_events_commands[] = {
    {"events watch", "[--channel N]... [--count K]",
     "print each PTZ event that reaches the callbacks (all channels by default)", cmd_watch},
#ifdef TOURCTL_SIM_PLATFORM
    {"sim event", SIM_EVENT_ARGS, "publish a PTZ event on the simulated event bus", cmd_sim_event},
#endif
    {NULL, NULL, NULL, NULL},
};
