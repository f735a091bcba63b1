/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* tourctl events watch: the PTZ events as the library's callbacks see them;
 * tourctl sim event: publishes one on the simulated event bus through the
 * PTZ head simulator (development builds). */
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <glib.h>

#include <recordedtour/events.h>

#include "text.h"
#include "tourctl.h"

#ifdef TOURCTL_SIM_PLATFORM
#include <eventbus_sim.h>
#include <ptzsim.h>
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
  char *shown = tourctl_escape(owner != NULL ? owner : "");
  watch_print("owner token=%d owner=%s", (int)token, shown);
  g_free(shown);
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
    const int channel = strcmp(argv[i], "--channel") == 0;
    if (!channel && strcmp(argv[i], "--count") != 0)
      return tourctl_usage_error("events watch", "unexpected argument '%s'", argv[i]);
    if (i + 1 >= argc)
      return tourctl_usage_error("events watch", "option %s needs a value", argv[i]);
    if (channel ? tourctl_parse_number("--channel", argv[i + 1], 1, IMAGE_SOURCES, &value)
                : tourctl_parse_number("--count", argv[i + 1], 1, G_MAXINT32, &value))
      return TOURCTL_USAGE;
    if (channel) {
      wanted[value] = 1;
      any_channel = 1;
    } else {
      count = value;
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
  char topic2[PTZSIM_NAME_SIZE];
  Event *event = NULL;
  const char *kind = argc > 1 ? argv[1] : "";
  /* The words after the kind: owner TOKEN OWNER, preset CHANNEL ON_PRESET
   * [TOKEN], move CHANNEL IS_MOVING. The values go onto the bus as they
   * are, so that a test can send what a real publisher would not. */
  const int owner = strcmp(kind, "owner") == 0, preset = strcmp(kind, "preset") == 0,
            move = strcmp(kind, "move") == 0;
  if (!owner && !preset && !move)
    return argc > 1 ? tourctl_usage_error("sim event", "unknown event kind '%s' (one of "
                                          "owner, preset, move)", kind)
                    : tourctl_usage_error("sim event", "expects an event kind (one of "
                                          "owner, preset, move)");
  const int least = 4, most = preset ? 5 : 4;
  if (argc < least || argc > most)
    return tourctl_usage_error("sim event", "%s expects %s", kind,
                               owner    ? "TOKEN OWNER"
                               : preset ? "CHANNEL ON_PRESET [TOKEN]"
                                        : "CHANNEL IS_MOVING");
  if (owner) {
    event = ptzsim_owner_event_new(argv[2], argv[3]);
  } else {
    if (tourctl_parse_number("CHANNEL", argv[2], G_MININT32, G_MAXINT32, &channel) !=
        TOURCTL_OK)
      return TOURCTL_USAGE;
    ptzsim_channel_name(topic2, channel);
    event = preset ? ptzsim_preset_event_new(topic2, argv[3], argc == 5 ? argv[4] : "0")
                   : ptzsim_move_event_new(topic2, argv[3]);
  }
  if (event == NULL)
    return tourctl_fail(TOURCTL_FAILED, "cannot make the event");
  if (eventbus_sim_address() == NULL)
    fprintf(stderr, "tourctl: EVENTBUS_ADDRESS is not set: the event stays in this process\n");
  ptzsim_publish_event(event);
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
