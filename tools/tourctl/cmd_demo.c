/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* tourctl demo: the recorded-tour feature of a camera from start to finish on
 * the simulated platform, narrated as it goes. A simulated PTZ control moves
 * the head and publishes its events; the tour daemon's part (subscriptions,
 * catalogue, RecordedTour, polling, recording files) and the CGI's list
 * response are the library's public functions, called as those programs call
 * them. Builds for the simulated platform only. */
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "tourctl.h"

#ifdef TOURCTL_SIM_PLATFORM
#include <pthread.h>

#include <glib/gstdio.h>

#include <eventbus_sim.h>
#include <statuscache_sim.h>

#include <recordedtour/recordedtour.h>

#include "catalogue_common.h"
#include "demo_head.h"
#include "demo_response.h"
#include "respond.h"
#include "text.h"
#include "tourctl_paths.h"

#define DEMO_CHANNEL 1 /* the image source whose events are followed */
#define DEMO_HEAD 0    /* the PTZ head: status cache group PTZ_POSITION_IS0 */
#define DEMO_CAMERA 1
#define DEMO_HOME_PRESET 1 /* the preset the head starts at */
#define DEMO_QUEUE_TOKEN 1 /* the PTZ configuration of the control queue */

/* The narration and the event callbacks print from two threads: whole lines
 * under one lock. */
static pthread_mutex_t say_lock = PTHREAD_MUTEX_INITIALIZER;
/* Raised in vsay by the event callbacks and read at the end of run_demo, both under say_lock,
   because the callbacks print from a different thread than the narration. */
static unsigned seen_owner, seen_preset, seen_move;
static gint32 demo_channel = DEMO_CHANNEL; /* user data of the channel callbacks */

/* Counting and printing happen in one hold of the lock, so a total matches the event lines already
   printed. Narration passes NULL and counts nothing. The flush makes each line appear at once even
   when stdout is a pipe. */
static void vsay(unsigned *counter, const char *format, va_list ap) {
  pthread_mutex_lock(&say_lock);
  if (counter != NULL)
    (*counter)++;
  vprintf(format, ap);
  putchar('\n');
  fflush(stdout);
  pthread_mutex_unlock(&say_lock);
}

/* The format attribute lets the compiler check the arguments against the format string, which a
   plain variadic function would not get. */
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

static void section(int number, const char *title) { say("\n== %d. %s", number, title); }

/* The callbacks of the subscriptions: one line per event, as it arrives. */
static void on_owner(gpointer user_data, gint32 token, const gchar *owner) {
  (void)user_data;
  said_event(&seen_owner, "  event: ControlQueue    owner %s, configuration token %d", owner,
             (int)token);
}

/* user_data is read on each event, so it must point to a gint32 that outlives the subscription.
   subscribe passes the static demo_channel for that reason. */
static void on_preset(gpointer user_data, gint32 on_preset_value) {
  said_event(&seen_preset, "  event: PTZPresets      channel %d, on_preset %d",
             (int)*(const gint32 *)user_data, (int)on_preset_value);
}

static void on_move(gpointer user_data, gboolean is_moving) {
  said_event(&seen_move, "  event: Move            channel %d, is_moving %d",
             (int)*(const gint32 *)user_data, (int)is_moving);
}

/* The state handed from step to step. parse_args fills seconds, rate and name (borrowed from argv
   or a literal, not freed); create_tour fills slot, id and tour. A NULL tour tells run_demo that
   there is no status to reset and no object to release. */
struct demo {
  int seconds, rate;
  const char *name;
  gint32 slot, id;
  RecordedTour *tour;
};

/* Tests two values and lets the rest fall through, so a status added to the enum would read as
   "playing" until it gets a case here. */
static const char *status_word(RecordedTourStatus status) {
  return status == RECORDED_TOUR_RECORDING ? "recording"
         : status == RECORDED_TOUR_STOPPED ? "stopped"
                                           : "playing";
}

/* Waits for an absolute time, so resuming after a signal does not lengthen the wait, and a
   deadline already past returns at once. clock_nanosleep returns its error instead of setting
   errno, hence the direct comparison with EINTR. */
static void sleep_until(const struct timespec *deadline) {
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, deadline, NULL) == EINTR)
    continue;
}

/* start plus ns nanoseconds. */
static struct timespec offset_from(const struct timespec *start, gint64 ns) {
  struct timespec at = *start;
  /* Splits the offset into whole seconds and a remainder below one second, as a timespec requires:
     2900000000 ns becomes 2 s and 900000000 ns. */
  const struct timespec offset = {(time_t)(ns / 1000000000), (long)(ns % 1000000000)};
  time_add(&at, &offset);
  return at;
}

static void say_position(const RecordedTourPosition *p) {
  /* The milliseconds are padded to three digits, so 2045 ms prints as +2.045 and not +2.45. */
  say("  +%d.%03d s  pan %6d  tilt %5d  zoom %5d", (int)(p->elapsed_ms / 1000),
      (int)(p->elapsed_ms % 1000), (int)p->pan, (int)p->tilt, (int)p->zoom);
}

/* Whether the answer is in int_value or str_value depends on the code asked for: create_tour reads
   the id as a number, publish_status reads the status as text. The structure is cleared first, so
   no field holds leftovers from the stack. */
static gint32 get_param(gint32 slot, RecordedTourParamCode code, RecordedTourParam *param) {
  memset(param, 0, sizeof *param);
  param->code = code;
  param->slot = slot;
  return tour_key_file_recorded_tour_get_param(param);
}

/* The tour publishes its status as the daemon does; the catalogue's value is
 * read back to show that it took it. */
static int publish_status(struct demo *d, RecordedTourStatus status) {
  /* Set before the write because the library call takes the status from the object. If the write
     then fails, the object still holds the new status, and run_demo sees from it that the tour has
     to be put back to stopped. */
  d->tour->status = status;
  if (recorded_tour_update_status_in_keyfile(d->tour) != 0)
    return catalogue_failed("publish the status %s of slot %d", status_word(status),
                            (int)d->slot);
  RecordedTourParam param;
  if (get_param(d->slot, RECORDED_TOUR_PARAM_STATUS, &param) != 0)
    return catalogue_failed("read back the status of slot %d", (int)d->slot);
  say("  recorded_tour_update_status_in_keyfile: %s; the catalogue's slot %d now reads "
      "status=%s",
      status_word(status), (int)d->slot, param.str_value);
  return TOURCTL_OK;
}

/* Runs before the first event is published, so the callbacks also see the preset event that
   head_at_home sends. Each subscription made here has its counterpart in unsubscribe. */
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

/* Takes the position of the head's path at time 0 as home. The position goes into the status cache
   before the preset event, so whoever reacts to the event can already read where the head is. */
static int head_at_home(void) {
  gint32 pan, tilt, zoom;
  section(2, "The simulated PTZ head rests at its home preset");
  demo_head_path(0, &pan, &tilt, &zoom);
  if (demo_head_publish(DEMO_HEAD, pan, tilt, zoom) != 0)
    return tourctl_fail(TOURCTL_FAILED, "cannot publish into the simulated status cache: %s",
                        strerror(errno));
  say("  status cache PTZ_POSITION_IS%d: pan %d tilt %d zoom %d", DEMO_HEAD, (int)pan,
      (int)tilt, (int)zoom);
  demo_publish_preset(DEMO_CHANNEL, 1, DEMO_HOME_PRESET);
  return TOURCTL_OK;
}

/* Serves text and number parameters alike: callers pass 0 as the number with a text, and NULL as
   the text with a number, which leaves str_value empty. An overlong text would be cut by
   g_strlcpy, but parse_args has already limited the name. */
static int set_param(gint32 slot, RecordedTourParamCode code, const char *text, gint32 number) {
  RecordedTourParam param;
  memset(&param, 0, sizeof param);
  param.code = code;
  param.slot = slot;
  param.int_value = number;
  if (text != NULL)
    g_strlcpy(param.str_value, text, sizeof param.str_value);
  return tour_key_file_recorded_tour_set_param(&param);
}

static int create_tour(struct demo *d) {
  section(3, "A tour in the catalogue");
  /* Asked only of a file that is there: the library logs a catalogue that
   * does not load, and the demo leaves the system log alone. */
  char *path = catalogue_path();
  /* Three cases follow: a catalogue that loads is used and keeps its other tours, one that does
     not load ends the demo untouched, and only a missing one is generated. */
  const gboolean exists = g_file_test(path, G_FILE_TEST_EXISTS);
  g_free(path);
  if (exists && tour_key_file_valid()) {
    say("  tour_key_file_valid: the catalogue loads");
  } else if (exists) {
    return catalogue_failed("use the catalogue ('tourctl check' tells what is wrong)");
  } else {
    if (recordedtour_catalogue_generate(0) != RECORDED_TOUR_OK)
      return tourctl_fail(TOURCTL_FAILED, "cannot write a catalogue in %s", tourctl_etc_dir());
    say("  no catalogue yet: tour_key_file_generate_new_key_file writes one of %d free slots",
        CATALOGUE_SLOTS);
  }
  /* Passed by address: the library puts the slot it chose here, and the later steps address the
     tour by it. */
  d->slot = 0;
  if (tour_key_file_recorded_tour_create_recorded_tour(&d->slot, 0) != 0)
    return catalogue_failed("create a tour (no free slot or recording id?)");
  RecordedTourParam param;
  if (get_param(d->slot, RECORDED_TOUR_PARAM_ID, &param) != 0)
    return catalogue_failed("read the recording id of slot %d", (int)d->slot);
  /* The recording id, not the slot, names the files: id 7 in slot 2 is stored as rectour7. The
     recording, list and playback steps all need it. */
  d->id = param.int_value;
  say("  tour_key_file_recorded_tour_create_recorded_tour: slot %d, recording id %d",
      (int)d->slot, (int)d->id);
  /* The calls are chained with ||, so the first failure skips the remaining ones. */
  if (set_param(d->slot, RECORDED_TOUR_PARAM_NAME, d->name, 0) != 0 ||
      set_param(d->slot, RECORDED_TOUR_PARAM_STATUS, "stopped", 0) != 0 ||
      set_param(d->slot, RECORDED_TOUR_PARAM_CAMERA, NULL, DEMO_CAMERA) != 0)
    return catalogue_failed("set the name, status and camera of slot %d", (int)d->slot);
  RecordedTourInfo info;
  memset(&info, 0, sizeof info);
  if (tour_key_file_recorded_tour_fetch_recorded_tour(d->slot, &info) != 0)
    return catalogue_failed("read slot %d back", (int)d->slot);
  char *name = tourctl_escape(info.name), *status = tourctl_escape(info.status);
  say("  tour_key_file_recorded_tour_set_param: name, status, camera; slot %d is in use: "
      "id %d, name %s, status %s, camera %d, loop delay %d",
      (int)d->slot, (int)info.id, name, status, (int)info.camera, (int)info.loopdelay);
  g_free(name);
  g_free(status);
  /* Made only after the catalogue entry is complete. A failure above therefore leaves d->tour
     NULL, and run_demo has no status to write back. */
  d->tour = RECORDED_TOUR(g_object_new(TYPE_RECORDED_TOUR, NULL));
  d->tour->slot = d->slot;
  g_strlcpy(d->tour->name, d->name, sizeof d->tour->name);
  return TOURCTL_OK;
}

/* Polls the moving head at the fixed rate and writes each position through
 * the map; the head sweeps on its own thread meanwhile. */
static int poll_positions(const struct demo *d, void *map, gint32 count) {
  /* Two waits, as many as the read failures injected halfway through, so that the read after them
     can still deliver a position. */
  static const guint32 delays_ms[] = {10, 50};
  char group[32];
  struct demo_head head;
  struct timespec start;
  int rc = TOURCTL_OK;
  snprintf(group, sizeof group, "PTZ_POSITION_IS%d", DEMO_HEAD);
  /* From here on the head's thread works with the local variable head, so the way out must pass
     demo_head_stop. Only a failed start returns directly. */
  if (demo_head_start(&head, DEMO_HEAD, d->seconds * 1000) != 0)
    return tourctl_fail(TOURCTL_FAILED, "cannot start the simulated head");
  demo_publish_preset(DEMO_CHANNEL, 0, DEMO_HOME_PRESET);
  demo_publish_move(DEMO_CHANNEL, TRUE);
  /* The zero point of the recording: it sets the deadlines below and is handed to
     poll_status_cache with each position. */
  get_time(&start);
  say("  poll_status_cache every %d ms for %d s (every 5th position shown):",
      1000 / d->rate, d->seconds);
  for (gint32 i = 0; i < count && rc == TOURCTL_OK; i++) {
    /* Computed from the index instead of adding up a rounded period, so errors do not pile up: at
       30 Hz, position 30 is due at exactly 1 s, where thirty steps of 33333333 ns would give
       0.99999999 s. The cast is needed because i * 1000000000 passes the 32-bit range from i = 3. */
    const struct timespec due = offset_from(&start, (gint64)i * 1000000000 / d->rate);
    RecordedTourPosition pos;
    sleep_until(&due);
    /* With the defaults count is 30, so the failures are injected at position 15, in the middle of
       the sweep. */
    if (i == count / 2) {
      if (sc_sim_short_reads(group, 2, 0) == 0)
        say("  (the status cache fails the next two reads; poll_status_cache retries)");
    }
    if (poll_status_cache(&pos, &start, 3, delays_ms, 2, DEMO_HEAD) != 0) {
      rc = tourctl_fail(TOURCTL_FAILED, "no position of PTZ head %d in the status cache",
                        DEMO_HEAD);
      break;
    }
    /* Position i lies at i times the record size. The file was made for count records and i stays
       below count, so the copy ends inside the map. */
    memcpy((char *)map + (size_t)i * sizeof pos, &pos, sizeof pos);
    /* The last position is shown even when it is not a multiple of five: 30 positions print 0, 5,
       10, 15, 20, 25 and 29. */
    if (i % 5 == 0 || i == count - 1)
      say_position(&pos);
  }
  /* The stop comes first in the condition so that it also runs after a failed poll; the thread
     must not outlive head. A poll error already in rc is kept rather than replaced. */
  if (demo_head_stop(&head) != 0 && rc == TOURCTL_OK)
    rc = tourctl_fail(TOURCTL_FAILED, "the simulated head could not publish: %s",
                      strerror(errno));
  demo_publish_move(DEMO_CHANNEL, FALSE);
  return rc;
}

static int record_and_store(struct demo *d) {
  /* The defaults give 3 * 10 = 30 positions. The limits in parse_args allow at most 60 * 50 =
     3000, which keeps both products well within 32 bits. */
  const gint32 count = d->seconds * d->rate;
  const gint32 bytes = count * (gint32)sizeof(RecordedTourPosition);
  section(4, "Recording: the head sweeps, the daemon polls its position");
  int rc = publish_status(d, RECORDED_TOUR_RECORDING);
  if (rc != TOURCTL_OK)
    return rc;
  demo_publish_owner(DEMO_QUEUE_TOKEN, "recordedtour");
  void *map = NULL;
  gint32 fd = -1, size = 0;
  /* Once this succeeds, the map, the descriptor and the temporary file have to be released, so the
     later errors go into rc and pass through the cleanup instead of returning. */
  const gint32 result = get_mmap_of_new_file(&map, &fd, &size, d->id, bytes);
  if (result != 0)
    return tourctl_fail(TOURCTL_FAILED,
                        "cannot start recording %d: get_mmap_of_new_file gave %d (see the "
                        "system log)",
                        (int)d->id, (int)result);
  say("  get_mmap_of_new_file: %s/rectour%d, %d bytes (%d positions of %d bytes), mapped "
      "for writing",
      tourctl_tmp_dir(), (int)d->id, (int)size, (int)count, (int)sizeof(RecordedTourPosition));
  rc = poll_positions(d, map, count);
  if (rc == TOURCTL_OK)
    say("  %d positions written through the map", (int)count);

  if (rc == TOURCTL_OK) {
    section(5, "Storing: the recording goes to permanent storage");
    /* Only a complete recording is stored. The copy works from the open descriptor, so it has to
       come before the close and the removal below. */
    if (recorded_tour_file_copy(d->id, fd) != 0)
      rc = tourctl_fail(TOURCTL_FAILED, "recording %d was not stored (see the system log)",
                        (int)d->id);
  }
  /* Reached after success and failure alike, so a recording cut short leaves no temporary file
     either. The length is the one reported with the map. */
  munmap(map, (size_t)size);
  close(fd);
  remove_recorded_temp_file(d->id);
  if (rc != TOURCTL_OK)
    return rc;
  char *stored = g_strdup_printf("%s/rectour%d", tourctl_etc_dir(), (int)d->id);
  char *temporary = g_strdup_printf("%s/rectour%d", tourctl_tmp_dir(), (int)d->id);
  struct stat st;
  if (stat(stored, &st) == 0)
    say("  recorded_tour_file_copy: %s holds %lld bytes", stored, (long long)st.st_size);
  if (access(temporary, F_OK) != 0)
    say("  remove_recorded_temp_file: %s is gone", temporary);
  else
    rc = tourctl_fail(TOURCTL_FAILED, "%s is still there", temporary);
  g_free(stored);
  g_free(temporary);
  /* After a failure the status stays at recording here; run_demo sets it to stopped. */
  return rc == TOURCTL_OK ? publish_status(d, RECORDED_TOUR_STOPPED) : rc;
}

static int list_response(const struct demo *d) {
  /* Static, so that the whole response buffer does not sit on the stack. */
  static char buf[RESPONSE_BUFFER_SIZE];
  int rc = TOURCTL_OK;
  section(6, "The CGI's answer to a list request");
  const gint32 length =
      tourctl_respond_list(buf, tour_cgi_http_get_highest_schema_version(), &rc);
  /* There are two ways to fail: rc reports an error already raised while building the list, a
     negative length a response too large for the buffer. Both are ruled out before length is cast
     to size_t below. */
  if (rc != TOURCTL_OK)
    return rc;
  if (length < 0)
    return tourctl_fail(TOURCTL_FAILED, "the list response does not fit in %d bytes",
                        RESPONSE_BUFFER_SIZE);
  /* Locks directly because the response is many lines written by length, and an event line must
     not land inside it. say must not be called before the unlock: it takes the same lock and would
     block. */
  pthread_mutex_lock(&say_lock);
  /* The other tours' names come from the catalogue: escaped on a terminal. */
  char *shown = isatty(STDOUT_FILENO)
                    ? tourctl_escape_n(buf, (size_t)length, TOURCTL_ESCAPE_KEEP_LINES)
                    : NULL;
  if (shown != NULL)
    fputs(shown, stdout);
  else
    fwrite(buf, 1, (size_t)length, stdout);
  g_free(shown);
  putchar('\n');
  fflush(stdout);
  pthread_mutex_unlock(&say_lock);
  char *problem = NULL;
  struct demo_response_check check;
  /* Checks the bytes in buf, not the escaped copy shown on a terminal. On failure problem holds an
     allocated text, which is freed after it has been printed. */
  if (demo_response_check(buf, length, d->id, &check, &problem) != 0) {
    rc = tourctl_fail(TOURCTL_FAILED, "the list response is not what the CGI must send: %s",
                      problem);
    g_free(problem);
    return rc;
  }
  char *name = tourctl_escape(check.name), *status = tourctl_escape(check.status);
  say("  checked: HTTP/1.0 200 OK; Content-Length %d is the body's length; the body is "
      "well-formed XML (GLib's markup parser) in a RecordedTourResponse envelope of schema "
      "version %s, with %d RecordingInformation, recording %d among them as %s, %s",
      (int)check.content_length, check.schema_version, check.tours, (int)d->id, name,
      status);
  g_free(name);
  g_free(status);
  return TOURCTL_OK;
}

static int play(struct demo *d) {
  section(7, "Playback: the recording is mapped back and played");
  void *map = NULL;
  gint32 fd = -1, size = 0;
  if (get_mmap_of_existing_file(&map, &fd, &size, d->id) != 0)
    return tourctl_fail(TOURCTL_FAILED, "recording %d cannot be mapped (see the system log)",
                        (int)d->id);
  const gint32 count = size / (gint32)sizeof(RecordedTourPosition);
  int rc = TOURCTL_OK;
  /* A remainder means the file does not end on a record boundary. The error goes into rc instead
     of returning, because the map and the descriptor still have to be released. */
  if (size % (gint32)sizeof(RecordedTourPosition) != 0)
    rc = tourctl_fail(TOURCTL_FAILED, "recording %d is not a list of positions", (int)d->id);
  if (rc == TOURCTL_OK) {
    say("  get_mmap_of_existing_file: recording %d, %d bytes read-only, %d positions; each "
        "goes to the head at its time offset",
        (int)d->id, (int)size, (int)count);
    rc = publish_status(d, RECORDED_TOUR_PLAYING);
  }
  if (rc == TOURCTL_OK) {
    struct timespec start;
    demo_publish_move(DEMO_CHANNEL, TRUE);
    get_time(&start);
    for (gint32 i = 0; i < count; i++) {
      RecordedTourPosition pos;
      memcpy(&pos, (const char *)map + (size_t)i * sizeof pos, sizeof pos);
      /* Playback follows the recorded times, not the rate, so a position that was read late is
         also played late. The 64-bit cast matters: 2900 ms is 2900000000 ns, too large for a
         gint32. */
      const struct timespec due = offset_from(&start, (gint64)pos.elapsed_ms * 1000000);
      sleep_until(&due);
      demo_head_publish(DEMO_HEAD, pos.pan, pos.tilt, pos.zoom);
      say_position(&pos);
    }
    demo_publish_move(DEMO_CHANNEL, FALSE);
  }
  munmap(map, (size_t)size);
  close(fd);
  if (rc == TOURCTL_OK)
    rc = publish_status(d, RECORDED_TOUR_STOPPED);
  /* The control queue changes owner only after the whole playback has succeeded and the tour is
     marked stopped. */
  if (rc == TOURCTL_OK)
    demo_publish_owner(DEMO_QUEUE_TOKEN, "operator");
  return rc;
}

static int parse_args(int argc, char **argv, struct demo *d) {
  d->seconds = 3;
  d->rate = 10;
  d->name = "Harbour";
  /* The loop has no step of its own: catalogue_take_option moves i past what it takes, and an
     argument that nobody takes ends the parsing. */
  for (int i = 1; i < argc;) {
    const char *value = NULL;
    int r, rc = TOURCTL_OK;
    /* r is 1 when the option was taken, 0 when the argument is something else and -1 on an error.
       Each further name is tried only after a 0, so an error passes through the chain to the check
       below. */
    if ((r = catalogue_take_option(argc, argv, &i, "seconds", &value)) == 1)
      rc = tourctl_parse_number("--seconds", value, 1, 60, &d->seconds);
    else if (r == 0 && (r = catalogue_take_option(argc, argv, &i, "rate", &value)) == 1)
      rc = tourctl_parse_number("--rate", value, 1, 50, &d->rate);
    else if (r == 0 && (r = catalogue_take_option(argc, argv, &i, "name", &value)) == 1)
      d->name = value;
    if (r == -1)
      return TOURCTL_USAGE;
    if (r == 0)
      return tourctl_usage_error("demo", "unexpected argument '%s'", argv[i]);
    if (rc != TOURCTL_OK)
      return rc;
  }
  /* The catalogue gives a name back as its first word. */
  if (d->name[0] == '\0' || strpbrk(d->name, " \t\r\n") != NULL ||
      strlen(d->name) >= RECORDED_TOUR_NAME_SIZE)
    return tourctl_fail(TOURCTL_USAGE, "--name must be one word of 1 to %d characters",
                        RECORDED_TOUR_NAME_SIZE - 1);
  return TOURCTL_OK;
}

/* The demo writes a catalogue, recordings and the semaphore: never those of
 * a build with the fixed paths, which are the host's own. */
static int refuse_shipped_paths(void) {
  /* All three must differ from the fixed ones. A build with its own directories but the usual
     semaphore name is still refused, since it would share that semaphore with the host. */
  if (strcmp(tourctl_etc_dir(), "/etc/recordedtour") != 0 &&
      strcmp(tourctl_tmp_dir(), "/tmp") != 0 &&
      strcmp(tourctl_sem_name(), "RECORDED_TOUR_SEM") != 0)
    return TOURCTL_OK;
  return tourctl_fail(TOURCTL_FAILED,
                      "the demo runs only in a development build with paths of its own "
                      "(TOUR_DEV_ETC_DIR, TOUR_DEV_TMP_DIR and TOUR_DEV_SEM_NAME; "
                      "scripts/demo.sh makes one), not on %s, %s and %s",
                      tourctl_etc_dir(), tourctl_tmp_dir(), tourctl_sem_name());
}

/* Each stage runs only if the ones before it succeeded, while the cleanup from unsubscribe onwards
   runs either way. The returns before tour_key_file_init happen while there is nothing of the
   library to undo. */
static int run_demo(int argc, char **argv) {
  struct demo d;
  memset(&d, 0, sizeof d);
  int rc = parse_args(argc, argv, &d);
  if (rc != TOURCTL_OK)
    return rc;
  if ((rc = refuse_shipped_paths()) != TOURCTL_OK)
    return rc;
  /* The simulated status cache: the store named by STATUSCACHE_SIM_DIR, or
   * one of the demo's own beside its temporary recordings, which it removes
   * at the end, never the user's shared default store. */
  const char *env_store = getenv("STATUSCACHE_SIM_DIR");
  /* Also serves as the flag for ownership: when it is not NULL, the store belongs to the demo and
     is removed at the end. A variable that is set but empty counts as unset. */
  char *own_store = NULL;
  if (env_store == NULL || env_store[0] == '\0') {
    own_store = g_build_filename(tourctl_tmp_dir(), "statuscache-demo", NULL);
    if (g_mkdir_with_parents(own_store, 0700) != 0 || sc_sim_set_store_dir(own_store) != 0) {
      rc = tourctl_fail(TOURCTL_FAILED, "cannot make the status cache's store %s: %s",
                        own_store, strerror(errno));
      g_free(own_store);
      return rc;
    }
  }
  const char *bus = eventbus_sim_address();
  say("tourctl demo: a recorded tour from start to finish on the simulated platform");
  say("  catalogue     %s/recordedtour.conf, semaphore %s", tourctl_etc_dir(),
      tourctl_sem_name());
  say("  recordings    %s/rectourN, temporary files %s/rectourN", tourctl_etc_dir(),
      tourctl_tmp_dir());
  if (own_store != NULL)
    say("  status cache  %s (removed at the end; STATUSCACHE_SIM_DIR names another)",
        own_store);
  else
    say("  status cache  %s", env_store);
  say("  event bus     %s", bus != NULL ? bus
                                        : "private to this process (set EVENTBUS_ADDRESS to "
                                          "share it)");

  tour_key_file_init();
  subscribe();
  rc = head_at_home();
  if (rc == TOURCTL_OK)
    rc = create_tour(&d);
  if (rc == TOURCTL_OK)
    rc = record_and_store(&d);
  if (rc == TOURCTL_OK)
    rc = list_response(&d);
  if (rc == TOURCTL_OK)
    rc = play(&d);
  /* A road cut short leaves the tour stopped, not recording or playing. */
  if (rc != TOURCTL_OK && d.tour != NULL && d.tour->status != RECORDED_TOUR_STOPPED) {
    /* Uses the library call directly instead of publish_status, so nothing more is narrated and rc
       keeps the failure that stopped the demo. */
    d.tour->status = RECORDED_TOUR_STOPPED;
    recorded_tour_update_status_in_keyfile(d.tour);
  }
  unsubscribe();
  /* Comes after the last catalogue write, the reset to stopped just above. */
  tour_key_file_finalize();
  if (d.tour != NULL)
    g_object_unref(d.tour);
  if (own_store != NULL) {
    char group[32];
    snprintf(group, sizeof group, "PTZ_POSITION_IS%d", DEMO_HEAD);
    /* The group has to go first, since g_rmdir removes only an empty directory. */
    sc_sim_remove_group(group);
    g_rmdir(own_store);
    sc_sim_set_store_dir(NULL);
    g_free(own_store);
  }
  if (rc != TOURCTL_OK)
    return rc;

  section(8, "Done");
  pthread_mutex_lock(&say_lock);
  /* Copied under the lock and printed after it is released, because say takes the same lock. */
  const unsigned owner = seen_owner, preset = seen_preset, move = seen_move;
  pthread_mutex_unlock(&say_lock);
  say("  events seen through the callbacks: %u ControlQueue, %u PTZPresets, %u Move", owner,
      preset, move);
  say("  preset_events_cleanup, tour_moving_events_disable, control_queue_events_cleanup: "
      "no callback runs after them");
  say("  the tour stays in slot %d and its recording in %s/rectour%d: tourctl list, "
      "tourctl recording ls; tourctl delete %d and tourctl recording rm %d remove them",
      (int)d.slot, tourctl_etc_dir(), (int)d.id, (int)d.slot, (int)d.id);
  return TOURCTL_OK;
}
#endif

/* The row of NULLs ends the table. Without the simulated platform it is the only row, so the table
   still exists for other code to link against but offers no command. */
const struct tourctl_command tourctl_demo_commands[] = {
#ifdef TOURCTL_SIM_PLATFORM
    {"demo", "[--seconds S] [--rate HZ] [--name NAME]",
     "record and play a tour on the simulated platform, narrating every step", run_demo},
#endif
    {NULL, NULL, NULL, NULL},
};
