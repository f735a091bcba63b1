/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* tour_demo: the recorded-tour feature of a camera from start to finish on
 * the simulated platform, narrated as it goes. A development program, never
 * installed: scripts/demo.sh builds and runs it.
 *
 *   tour_demo [--seconds S] [--rate HZ] [--name NAME]
 *
 * The PTZ head simulator (ptzsim.h) moves the head and publishes its
 * events; the tour daemon's part (subscriptions, catalogue, RecordedTour,
 * polling, recording files) and the CGI's list response are the library's
 * public functions, called as those programs call them. Exit status 0, 1
 * when a step failed (said on stderr, with the library's own message), 2
 * for a wrong command line. */
#include <errno.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <glib.h>
#include <glib/gstdio.h>

#include <eventbus_sim.h>
#include <ptzsim.h>
#include <statuscache_sim.h>

#include <recordedtour/recordedtour.h>

#define DEMO_CHANNEL 1 /* the image source whose events are followed */
#define DEMO_HEAD 0    /* the PTZ head: status cache group PTZ_POSITION_IS0 */
#define DEMO_CAMERA 1
#define DEMO_HOME_PRESET 1 /* the preset the head starts at */
#define DEMO_QUEUE_TOKEN 1 /* the PTZ configuration of the control queue */
#define DEMO_SWEEP_STEP_MS 20

#define DEMO_OK 0
#define DEMO_FAILED 1
#define DEMO_USAGE 2

/* The narration, the event callbacks and the head's playback print from
 * three threads: whole lines under one lock. */
static pthread_mutex_t say_lock = PTHREAD_MUTEX_INITIALIZER;
static unsigned seen_owner, seen_preset, seen_move;
static gint32 demo_channel = DEMO_CHANNEL; /* user data of the channel callbacks */

/* Where the library keeps its files, as it tells them (recordedtour_path()):
 * asked once at the start, for the narration and the refusal below. */
static struct {
  char *catalogue, *recordings, *temp, *semaphore;
} paths;

static void ask_paths(void) {
  paths.catalogue = recordedtour_path(RECORDEDTOUR_PATH_CATALOGUE);
  paths.recordings = recordedtour_path(RECORDEDTOUR_PATH_RECORDING_DIR);
  paths.temp = recordedtour_path(RECORDEDTOUR_PATH_TEMP_DIR);
  paths.semaphore = recordedtour_path(RECORDEDTOUR_PATH_SEMAPHORE);
}

static void forget_paths(void) {
  g_free(paths.catalogue);
  g_free(paths.recordings);
  g_free(paths.temp);
  g_free(paths.semaphore);
}

static void vsay(unsigned *counter, const char *format, va_list ap) {
  pthread_mutex_lock(&say_lock);
  if (counter != NULL)
    (*counter)++;
  vprintf(format, ap);
  putchar('\n');
  fflush(stdout);
  pthread_mutex_unlock(&say_lock);
}

static void say(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void say(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  vsay(NULL, format, ap);
  va_end(ap);
}

static void said_event(unsigned *counter, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
static void said_event(unsigned *counter, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  vsay(counter, format, ap);
  va_end(ap);
}

/* "tour_demo: <message>" on stderr; returns code. */
static int fail(int code, const char *format, ...) __attribute__((format(printf, 2, 3)));
static int fail(int code, const char *format, ...) {
  va_list ap;
  fputs("tour_demo: ", stderr);
  va_start(ap, format);
  vfprintf(stderr, format, ap);
  va_end(ap);
  fputc('\n', stderr);
  return code;
}

static void section(int number, const char *title) { say("\n== %d. %s", number, title); }

/* The callbacks of the subscriptions: one line per event, as it arrives. */
static void on_owner(gpointer user_data, gint32 token, const gchar *owner) {
  (void)user_data;
  said_event(&seen_owner, "  event: ControlQueue    owner %s, configuration token %d", owner,
             (int)token);
}

static void on_preset(gpointer user_data, gint32 on_preset_value) {
  said_event(&seen_preset, "  event: PTZPresets      channel %d, on_preset %d",
             (int)*(const gint32 *)user_data, (int)on_preset_value);
}

static void on_move(gpointer user_data, gboolean is_moving) {
  said_event(&seen_move, "  event: Move            channel %d, is_moving %d",
             (int)*(const gint32 *)user_data, (int)is_moving);
}

struct demo {
  gint seconds, rate;
  char *name;
  gint32 slot, id;
  RecordedTour *tour;
  ptzsim_head *head;
};

/* The word that recorded_tour_update_status_in_keyfile() publishes. */
static const char *status_word(RecordedTourStatus status) {
  return status == RECORDED_TOUR_RECORDING ? RECORDEDTOUR_STATUS_RECORDING
         : status == RECORDED_TOUR_STOPPED ? RECORDEDTOUR_STATUS_STOPPED
                                           : RECORDEDTOUR_STATUS_PLAYING;
}

static void sleep_until(const struct timespec *deadline) {
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, deadline, NULL) == EINTR)
    continue;
}

/* start plus ns nanoseconds. */
static struct timespec offset_from(const struct timespec *start, gint64 ns) {
  struct timespec at = *start;
  const struct timespec offset = {(time_t)(ns / 1000000000), (long)(ns % 1000000000)};
  time_add(&at, &offset);
  return at;
}

static void say_position(gint32 pan, gint32 tilt, gint32 zoom, gint32 ms) {
  say("  +%d.%03d s  pan %6d  tilt %5d  zoom %5d", (int)(ms / 1000), (int)(ms % 1000), (int)pan,
      (int)tilt, (int)zoom);
}

/* Where the head is along its sweep at progress permille (0 to 1000): pan
 * from 0 to 9000 steps, tilt up to 1500 and back, zoom from 1000 to 4000. */
static ptzsim_point sweep_point(gint32 permille, gint32 at_ms) {
  const ptzsim_point p = {9 * permille, 3 * (permille <= 500 ? permille : 1000 - permille),
                          1000 + 3 * permille, at_ms};
  return p;
}

static gint32 get_param(gint32 slot, RecordedTourParamCode code, RecordedTourParam *param) {
  memset(param, 0, sizeof *param);
  param->code = code;
  param->slot = slot;
  return tour_key_file_recorded_tour_get_param(param);
}

/* The tour publishes its status as the daemon does; the catalogue's value is
 * read back to show that it took it. */
static int publish_status(struct demo *d, RecordedTourStatus status) {
  RecordedTourParam param;
  d->tour->status = status;
  if (recorded_tour_update_status_in_keyfile(d->tour) != RECORDED_TOUR_OK)
    return fail(DEMO_FAILED, "cannot publish the status %s of slot %d", status_word(status),
                (int)d->slot);
  if (get_param(d->slot, RECORDED_TOUR_PARAM_STATUS, &param) != RECORDED_TOUR_OK)
    return fail(DEMO_FAILED, "cannot read back the status of slot %d", (int)d->slot);
  say("  recorded_tour_update_status_in_keyfile: %s; the catalogue's slot %d now reads "
      "status=%s",
      status_word(status), (int)d->slot, param.str_value);
  return DEMO_OK;
}

static void subscribe(void) {
  section(1, "The tour daemon subscribes to the PTZ events");
  control_queue_events_init(on_owner, NULL);
  say("  control_queue_events_init: the owner of the PTZ control queue");
  initialize_subscriber_queue();
  preset_events_init(on_preset, &demo_channel, DEMO_CHANNEL);
  say("  initialize_subscriber_queue, preset_events_init: whether channel %d is at a preset",
      DEMO_CHANNEL);
  tour_moving_events_init();
  tour_moving_events_enable(on_move, &demo_channel, DEMO_CHANNEL);
  say("  tour_moving_events_init, tour_moving_events_enable: whether channel %d is moving",
      DEMO_CHANNEL);
}

static void unsubscribe(void) {
  preset_events_cleanup(DEMO_CHANNEL);
  tour_moving_events_disable(DEMO_CHANNEL);
  control_queue_events_cleanup();
}

static int head_at_home(struct demo *d) {
  const ptzsim_point home = sweep_point(0, 0);
  char group[PTZSIM_NAME_SIZE];
  section(2, "The simulated PTZ head rests at its home preset");
  say("  ptzsim_head_place: status cache %s: pan %d tilt %d zoom %d, at preset %d",
      ptzsim_position_group(group, DEMO_HEAD), (int)home.pan, (int)home.tilt, (int)home.zoom,
      DEMO_HOME_PRESET);
  if (ptzsim_head_place(d->head, home.pan, home.tilt, home.zoom, DEMO_HOME_PRESET) != 0)
    return fail(DEMO_FAILED, "cannot publish into the simulated status cache: %s",
                strerror(errno));
  return DEMO_OK;
}

/* A fresh catalogue where there is none or where it holds no tour; one
 * that holds tours stays as it is. */
static int catalogue_ready(void) {
  const gboolean existed = g_file_test(paths.catalogue, G_FILE_TEST_EXISTS);
  const gint32 result = recordedtour_catalogue_generate(0);
  if (result == RECORDED_TOUR_ERROR_HOLDS_TOURS) {
    say("  recordedtour_catalogue_generate: the catalogue loads and holds tours, so it stays "
        "as it is");
  } else if (result == RECORDED_TOUR_OK) {
    say("  %s: recordedtour_catalogue_generate writes one of %d free slots",
        existed ? "no tour in the catalogue" : "no catalogue yet", CATALOGUE_SLOTS);
  } else if (result == RECORDED_TOUR_ERROR_NOT_LOADED) {
    return fail(DEMO_FAILED, "cannot use the catalogue %s: %s ('tourctl check' tells what is "
                "wrong)", paths.catalogue, recordedtour_result_text(result));
  } else {
    return fail(DEMO_FAILED, "cannot write a catalogue %s: %s", paths.catalogue,
                recordedtour_result_text(result));
  }
  return DEMO_OK;
}

static int create_tour(struct demo *d) {
  RecordedTourInfo info;
  section(3, "A tour in the catalogue");
  if (catalogue_ready() != DEMO_OK)
    return DEMO_FAILED;
  const gint32 result =
      recordedtour_catalogue_create_tour(RECORDEDTOUR_ANY_ID, d->name, RECORDEDTOUR_STATUS_STOPPED,
                                         DEMO_CAMERA, DEFAULT_LOOP_DELAY, &d->slot, &d->id);
  if (result != RECORDED_TOUR_OK)
    return fail(DEMO_FAILED, "cannot create a tour: %s", recordedtour_result_text(result));
  say("  recordedtour_catalogue_create_tour: slot %d, recording id %d, with its name, status, "
      "camera and loop delay in one rewrite",
      (int)d->slot, (int)d->id);
  memset(&info, 0, sizeof info);
  if (tour_key_file_recorded_tour_fetch_recorded_tour(d->slot, &info) != RECORDED_TOUR_OK)
    return fail(DEMO_FAILED, "cannot read slot %d back", (int)d->slot);
  /* The name and status read back are the demo's own, checked printable. */
  say("  tour_key_file_recorded_tour_fetch_recorded_tour: slot %d is in use: "
      "id %d, name %s, status %s, camera %d, loop delay %d",
      (int)d->slot, (int)info.id, info.name, info.status, (int)info.camera,
      (int)info.loopdelay);
  d->tour = RECORDED_TOUR(g_object_new(TYPE_RECORDED_TOUR, NULL));
  d->tour->slot = d->slot;
  g_strlcpy(d->tour->name, d->name, sizeof d->tour->name);
  return DEMO_OK;
}

/* Polls the moving head at the fixed rate and writes each position through
 * the map; the head sweeps from its own thread meanwhile. */
static int poll_positions(const struct demo *d, void *map, gint32 count) {
  static const guint32 delays_ms[] = {10, 50};
  const gint32 duration_ms = d->seconds * 1000;
  const gsize points = (gsize)(duration_ms / DEMO_SWEEP_STEP_MS) + 1;
  ptzsim_point *sweep = g_new(ptzsim_point, points);
  struct timespec start;
  int rc = DEMO_OK;
  for (gsize k = 0; k < points; k++) {
    const gint32 at_ms = (gint32)k * DEMO_SWEEP_STEP_MS;
    sweep[k] = sweep_point((gint32)((gint64)at_ms * 1000 / duration_ms), at_ms);
  }
  say("  ptzsim_head_play: the simulated head sweeps, its position published every %d ms",
      DEMO_SWEEP_STEP_MS);
  const int played = ptzsim_head_play(d->head, sweep, points, NULL, NULL);
  g_free(sweep);
  if (played != 0)
    return fail(DEMO_FAILED, "cannot start the simulated head: %s", strerror(errno));
  get_time(&start);
  say("  poll_status_cache every %d ms for %d s (every 5th position shown):", 1000 / d->rate,
      d->seconds);
  for (gint32 i = 0; i < count && rc == DEMO_OK; i++) {
    const struct timespec due = offset_from(&start, (gint64)i * 1000000000 / d->rate);
    RecordedTourPosition pos;
    sleep_until(&due);
    if (i == count / 2 && ptzsim_short_reads(DEMO_HEAD, 2, 0) == 0)
      say("  (the status cache fails the next two reads; poll_status_cache retries)");
    if (poll_status_cache(&pos, &start, 3, delays_ms, 2, DEMO_HEAD) != RECORDED_TOUR_OK) {
      rc = fail(DEMO_FAILED, "no position of PTZ head %d in the status cache", DEMO_HEAD);
      break;
    }
    memcpy((char *)map + (size_t)i * sizeof pos, &pos, sizeof pos);
    if (i % 5 == 0 || i == count - 1)
      say_position(pos.pan, pos.tilt, pos.zoom, pos.elapsed_ms);
  }
  /* The sweep ends with the polling, and its movement with it. */
  if (ptzsim_head_stop(d->head) != 0 && rc == DEMO_OK)
    rc = fail(DEMO_FAILED, "the simulated head could not publish: %s", strerror(errno));
  return rc;
}

static int record_and_store(struct demo *d) {
  const gint32 count = d->seconds * d->rate;
  const gint32 bytes = count * (gint32)sizeof(RecordedTourPosition);
  section(4, "Recording: the head sweeps, the daemon polls its position");
  int rc = publish_status(d, RECORDED_TOUR_RECORDING);
  if (rc != DEMO_OK)
    return rc;
  ptzsim_publish_owner(DEMO_QUEUE_TOKEN, "recordedtour");
  void *map = NULL;
  gint32 fd = -1, size = 0;
  const gint32 result = get_mmap_of_new_file(&map, &fd, &size, d->id, bytes);
  if (result != RECORDED_TOUR_OK)
    return fail(DEMO_FAILED, "cannot start recording %d: get_mmap_of_new_file gave %d (%s)",
                (int)d->id, (int)result, recordedtour_result_text(result));
  say("  get_mmap_of_new_file: %s/rectour%d, %d bytes (%d positions of %d bytes), mapped "
      "for writing",
      paths.temp, (int)d->id, (int)size, (int)count, (int)sizeof(RecordedTourPosition));
  rc = poll_positions(d, map, count);
  if (rc == DEMO_OK)
    say("  %d positions written through the map", (int)count);

  if (rc == DEMO_OK) {
    section(5, "Storing: the recording goes to permanent storage");
    if (recorded_tour_file_copy(d->id, fd) != RECORDED_TOUR_OK)
      rc = fail(DEMO_FAILED, "recording %d was not stored", (int)d->id);
  }
  munmap(map, (size_t)size);
  close(fd);
  remove_recorded_temp_file(d->id);
  if (rc != DEMO_OK)
    return rc;
  char *stored = g_strdup_printf("%s/rectour%d", paths.recordings, (int)d->id);
  char *temporary = g_strdup_printf("%s/rectour%d", paths.temp, (int)d->id);
  struct stat st;
  if (stat(stored, &st) == 0)
    say("  recorded_tour_file_copy: %s holds %lld bytes", stored, (long long)st.st_size);
  if (access(temporary, F_OK) != 0)
    say("  remove_recorded_temp_file: %s is gone", temporary);
  else
    rc = fail(DEMO_FAILED, "%s is still there", temporary);
  g_free(stored);
  g_free(temporary);
  return rc == DEMO_OK ? publish_status(d, RECORDED_TOUR_STOPPED) : rc;
}

/* The response as the CGI sends it. The other tours' names come from the
 * catalogue: on a terminal, each byte that is not printable ASCII, a line
 * end or a tab is shown as '?'. */
static void print_response(const char *buf, gint32 length) {
  const int terminal = isatty(STDOUT_FILENO);
  pthread_mutex_lock(&say_lock);
  for (gint32 i = 0; i < length; i++) {
    const unsigned char c = (unsigned char)buf[i];
    const int shown = !terminal || g_ascii_isprint(c) || c == '\r' || c == '\n' || c == '\t';
    putchar(shown ? c : '?');
  }
  putchar('\n');
  fflush(stdout);
  pthread_mutex_unlock(&say_lock);
}

/* The CGI's answer to a list request, built as the CGI builds it: one read
 * of all slots, one entry per tour. */
static int list_response(void) {
  static char buf[RESPONSE_BUFFER_SIZE];
  RecordedTourInfo infos[CATALOGUE_SLOTS];
  RecordingListEntry entries[CATALOGUE_SLOTS];
  GPtrArray *list = g_ptr_array_new();
  const float version = tour_cgi_http_get_highest_schema_version();
  section(6, "The CGI's answer to a list request");
  /* A slot whose group is missing is left as it is: start from "no tour". */
  memset(infos, 0, sizeof infos);
  for (int slot = 0; slot < CATALOGUE_SLOTS; slot++)
    infos[slot].id = -1;
  if (tour_key_file_recorded_tour_fetch_all_recorded_tours(infos, CATALOGUE_SLOTS) !=
      RECORDED_TOUR_OK) {
    g_ptr_array_free(list, TRUE);
    return fail(DEMO_FAILED, "cannot read the catalogue's slots");
  }
  for (int slot = 0; slot < CATALOGUE_SLOTS; slot++) {
    RecordingListEntry *entry = &entries[list->len];
    if (infos[slot].id == -1)
      continue;
    entry->recording_id = infos[slot].id;
    entry->nice_name = infos[slot].name;
    entry->status = infos[slot].status;
    entry->camera = infos[slot].camera;
    entry->default_loop_delay = infos[slot].loopdelay;
    g_ptr_array_add(list, entry);
  }
  const guint tours = list->len;
  const gint32 length = tour_cgi_http_generate_list_success_message(buf, list, version);
  g_ptr_array_free(list, TRUE);
  if (length < 0)
    return fail(DEMO_FAILED, "the list response does not fit in %d bytes", RESPONSE_BUFFER_SIZE);
  print_response(buf, length);
  say("  tour_cgi_http_generate_list_success_message: %d bytes, the header and an XML body "
      "of schema version %.1f listing %u tour%s; tour_cgi_http_send_response writes them to "
      "the client",
      (int)length, (double)version, tours, tours == 1 ? "" : "s");
  return DEMO_OK;
}

/* Each position of the playback, as the head reaches it. */
static void on_played(const ptzsim_point *point, void *user_data) {
  (void)user_data;
  say_position(point->pan, point->tilt, point->zoom, point->at_ms);
}

static int play(struct demo *d) {
  section(7, "Playback: the recording is mapped back and played");
  void *map = NULL;
  gint32 fd = -1, size = 0;
  if (get_mmap_of_existing_file(&map, &fd, &size, d->id) != RECORDED_TOUR_OK)
    return fail(DEMO_FAILED, "recording %d cannot be mapped", (int)d->id);
  const gint32 count = size / (gint32)sizeof(RecordedTourPosition);
  int rc = DEMO_OK;
  if (size % (gint32)sizeof(RecordedTourPosition) != 0)
    rc = fail(DEMO_FAILED, "recording %d is not a list of positions", (int)d->id);
  if (rc == DEMO_OK) {
    say("  get_mmap_of_existing_file: recording %d, %d bytes read-only, %d positions; "
        "ptzsim_head_play sends each to the head at its time offset",
        (int)d->id, (int)size, (int)count);
    rc = publish_status(d, RECORDED_TOUR_PLAYING);
  }
  if (rc == DEMO_OK) {
    ptzsim_point *points = g_new(ptzsim_point, (gsize)count);
    for (gint32 i = 0; i < count; i++) {
      RecordedTourPosition pos;
      memcpy(&pos, (const char *)map + (size_t)i * sizeof pos, sizeof pos);
      points[i].pan = pos.pan;
      points[i].tilt = pos.tilt;
      points[i].zoom = pos.zoom;
      points[i].at_ms = pos.elapsed_ms;
    }
    if (ptzsim_head_play(d->head, points, (size_t)count, on_played, NULL) != 0 ||
        ptzsim_head_wait(d->head) != 0)
      rc = fail(DEMO_FAILED, "the simulated head could not play: %s", strerror(errno));
    g_free(points);
  }
  munmap(map, (size_t)size);
  close(fd);
  if (rc == DEMO_OK)
    rc = publish_status(d, RECORDED_TOUR_STOPPED);
  if (rc == DEMO_OK)
    ptzsim_publish_owner(DEMO_QUEUE_TOKEN, "operator");
  return rc;
}

static int parse_args(int argc, char **argv, struct demo *d) {
  const GOptionEntry options[] = {
      {"seconds", 0, 0, G_OPTION_ARG_INT, &d->seconds, "how long to record (1 to 60, default 3)",
       "S"},
      {"rate", 0, 0, G_OPTION_ARG_INT, &d->rate, "positions a second (1 to 50, default 10)",
       "HZ"},
      {"name", 0, 0, G_OPTION_ARG_STRING, &d->name, "the tour's name (default Harbour)", "NAME"},
      {NULL, 0, 0, 0, NULL, NULL, NULL},
  };
  GOptionContext *context =
      g_option_context_new("- record and play a tour on the simulated platform, narrated");
  GError *error = NULL;
  d->seconds = 3;
  d->rate = 10;
  g_option_context_add_main_entries(context, options, NULL);
  const gboolean parsed = g_option_context_parse(context, &argc, &argv, &error);
  g_option_context_free(context);
  if (!parsed) {
    fail(DEMO_USAGE, "%s (try tour_demo --help)", error->message);
    g_error_free(error);
    return DEMO_USAGE;
  }
  if (argc > 1)
    return fail(DEMO_USAGE, "unexpected argument '%s' (try tour_demo --help)", argv[1]);
  if (d->seconds < 1 || d->seconds > 60)
    return fail(DEMO_USAGE, "--seconds %d is out of range (1 to 60)", d->seconds);
  if (d->rate < 1 || d->rate > 50)
    return fail(DEMO_USAGE, "--rate %d is out of range (1 to 50)", d->rate);
  if (d->name == NULL)
    d->name = g_strdup("Harbour");
  /* The catalogue gives a name back as its first word; it is printed as
   * it is. */
  gboolean printable = d->name[0] != '\0' && strlen(d->name) < RECORDED_TOUR_NAME_SIZE;
  for (const char *c = d->name; printable && *c != '\0'; c++)
    printable = g_ascii_isgraph(*c);
  if (!printable)
    return fail(DEMO_USAGE,
                "--name must be one word of 1 to %d printable ASCII characters",
                RECORDED_TOUR_NAME_SIZE - 1);
  return DEMO_OK;
}

/* The paths of a shipped build, which the library tells unless a
 * development build moved them (docs/operating.md). */
#define SHIPPED_RECORDING_DIR "/etc/recordedtour"
#define SHIPPED_TEMP_DIR "/tmp"
#define SHIPPED_SEMAPHORE "RECORDED_TOUR_SEM"

/* The demo writes a catalogue, recordings and the semaphore: never those of
 * a build with the fixed paths, which are the host's own. */
static int refuse_shipped_paths(void) {
  if (strcmp(paths.recordings, SHIPPED_RECORDING_DIR) != 0 &&
      strcmp(paths.temp, SHIPPED_TEMP_DIR) != 0 && strcmp(paths.semaphore, SHIPPED_SEMAPHORE) != 0)
    return DEMO_OK;
  return fail(DEMO_FAILED,
              "the demo runs only in a development build with paths of its own "
              "(TOUR_DEV_ETC_DIR, TOUR_DEV_TMP_DIR and TOUR_DEV_SEM_NAME; scripts/demo.sh "
              "makes one), not on %s, %s and %s",
              paths.recordings, paths.temp, paths.semaphore);
}

/* The simulated status cache: the store named by STATUSCACHE_SIM_DIR, or
 * one of the demo's own beside its temporary recordings, which it removes
 * at the end, never the user's shared default store. Gives the latter, or
 * NULL; -1 when it cannot be made. */
static int open_store(char **own_store) {
  const char *env_store = getenv("STATUSCACHE_SIM_DIR");
  *own_store = NULL;
  if (env_store != NULL && env_store[0] != '\0')
    return 0;
  *own_store = g_build_filename(paths.temp, "statuscache-demo", NULL);
  if (g_mkdir_with_parents(*own_store, 0700) != 0 || sc_sim_set_store_dir(*own_store) != 0) {
    fail(DEMO_FAILED, "cannot make the status cache's store %s: %s", *own_store,
         strerror(errno));
    g_free(*own_store);
    *own_store = NULL;
    return -1;
  }
  return 0;
}

static void close_store(char *own_store) {
  if (own_store == NULL)
    return;
  ptzsim_remove_position(DEMO_HEAD);
  g_rmdir(own_store);
  sc_sim_set_store_dir(NULL);
  g_free(own_store);
}

static void say_done(const struct demo *d) {
  section(8, "Done");
  pthread_mutex_lock(&say_lock);
  const unsigned owner = seen_owner, preset = seen_preset, move = seen_move;
  pthread_mutex_unlock(&say_lock);
  say("  events seen through the callbacks: %u ControlQueue, %u PTZPresets, %u Move", owner,
      preset, move);
  say("  preset_events_cleanup, tour_moving_events_disable, control_queue_events_cleanup: "
      "no callback runs after them");
  say("  the tour stays in slot %d and its recording in %s/rectour%d: tourctl list, "
      "tourctl recording ls; tourctl delete %d and tourctl recording rm %d remove them",
      (int)d->slot, paths.recordings, (int)d->id, (int)d->slot, (int)d->id);
}

int main(int argc, char **argv) {
  struct demo d;
  char *own_store = NULL;
  memset(&d, 0, sizeof d);
  /* The library logs to syslog; whoever runs the demo sees it too. */
  openlog("tour_demo", LOG_PERROR, LOG_USER);
  int rc = parse_args(argc, argv, &d);
  ask_paths();
  if (rc == DEMO_OK)
    rc = refuse_shipped_paths();
  if (rc == DEMO_OK && open_store(&own_store) != 0)
    rc = DEMO_FAILED;
  if (rc != DEMO_OK) {
    g_free(d.name);
    forget_paths();
    return rc;
  }
  const char *bus = eventbus_sim_address();
  say("tour_demo: a recorded tour from start to finish on the simulated platform");
  say("  catalogue     %s, semaphore %s", paths.catalogue, paths.semaphore);
  say("  recordings    %s/rectourN, temporary files %s/rectourN", paths.recordings,
      paths.temp);
  if (own_store != NULL)
    say("  status cache  %s (removed at the end; STATUSCACHE_SIM_DIR names another)",
        own_store);
  else
    say("  status cache  %s", getenv("STATUSCACHE_SIM_DIR"));
  say("  event bus     %s", bus != NULL ? bus
                                        : "private to this process (set EVENTBUS_ADDRESS to "
                                          "share it)");

  d.head = ptzsim_head_new(DEMO_HEAD, DEMO_CHANNEL);
  tour_key_file_init();
  subscribe();
  rc = head_at_home(&d);
  if (rc == DEMO_OK)
    rc = create_tour(&d);
  if (rc == DEMO_OK)
    rc = record_and_store(&d);
  if (rc == DEMO_OK)
    rc = list_response();
  if (rc == DEMO_OK)
    rc = play(&d);
  /* A road cut short leaves the tour stopped, not recording or playing. */
  if (rc != DEMO_OK && d.tour != NULL && d.tour->status != RECORDED_TOUR_STOPPED) {
    d.tour->status = RECORDED_TOUR_STOPPED;
    recorded_tour_update_status_in_keyfile(d.tour);
  }
  ptzsim_head_free(d.head);
  unsubscribe();
  tour_key_file_finalize();
  if (d.tour != NULL)
    g_object_unref(d.tour);
  close_store(own_store);
  if (rc == DEMO_OK)
    say_done(&d);
  g_free(d.name);
  forget_paths();
  closelog();
  return rc;
}
