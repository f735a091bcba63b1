/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* A C99 caller of the library: includes every public header under
 * -std=c99 -pedantic -Werror and calls into the library. */
#include <recordedtour/recordedtour.h>

#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

typedef char info_size_is_fixed[sizeof(RecordedTourInfo) == RECORDED_TOUR_INFO_SIZE ? 1 : -1];
typedef char param_size_is_fixed[sizeof(RecordedTourParam) == RECORDED_TOUR_PARAM_SIZE ? 1 : -1];
typedef char param_slot_is_last[offsetof(RecordedTourParam, slot) == 264 ? 1 : -1];
/* The tour daemon reads the instance fields directly. */
#define TOUR_FIELD(f) (offsetof(RecordedTour, f) - sizeof(GObject))
typedef char tour_fields_in_order[TOUR_FIELD(daemon_1) == 0 && TOUR_FIELD(slot) == 4 &&
    TOUR_FIELD(name) == 8 && TOUR_FIELD(status) == 40 && TOUR_FIELD(daemon_5) == 44 &&
    TOUR_FIELD(daemon_6) == 48 && TOUR_FIELD(daemon_7) == 52 ? 1 : -1];
typedef char tour_size_is_fixed[sizeof(RecordedTour) - sizeof(GObject) == RECORDED_TOUR_FIELDS_SIZE ? 1 : -1];
typedef char tour_status_is_32_bits[sizeof(RecordedTourStatus) == 4 ? 1 : -1];
typedef char position_size_is_fixed[sizeof(RecordedTourPosition) == RECORDED_TOUR_POSITION_SIZE ? 1 : -1];

/* Every catalogue entry point, through its prototype as a C caller sees it. */
typedef void (*any_fn)(void);
static const any_fn catalogue_fns[] = {
    (any_fn)tour_key_file_init,
    (any_fn)tour_key_file_finalize,
    (any_fn)tour_key_file_valid,
    (any_fn)tour_key_file_generate_new_key_file,
    (any_fn)tour_key_file_recorded_tour_fetch_recorded_tour,
    (any_fn)tour_key_file_recorded_tour_fetch_all_recorded_tours,
    (any_fn)tour_key_file_recorded_tour_create_recorded_tour,
    (any_fn)tour_key_file_recorded_tour_delete_recorded_tour,
    (any_fn)tour_key_file_recorded_tour_get_free_recorded_tour,
    (any_fn)tour_key_file_recorded_tour_check_free_recorded_tour,
    (any_fn)tour_key_file_recorded_tour_get_recorded_tours,
    (any_fn)tour_key_file_recorded_tour_find_recorded_tour_id_by_tour,
    (any_fn)tour_key_file_recorded_tour_get_param,
    (any_fn)tour_key_file_recorded_tour_set_param,
};

/* Compiles only while the recording-file functions keep these exact types. */
static gint32 (*const new_file_map)(void **, gint32 *, gint32 *, gint32, gint32) = get_mmap_of_new_file;
static gint32 (*const existing_file_map)(void **, gint32 *, gint32 *, gint32) = get_mmap_of_existing_file;
static gint32 (*const file_copy)(gint32, gint32) = recorded_tour_file_copy;
static gint32 (*const file_removals[2])(gint32) = {remove_recorded_tour_file, remove_recorded_temp_file};
typedef char image_sources_is_11[IMAGE_SOURCES == 11 ? 1 : -1];

/* The version macros: each number is a plain integer constant, and the check
 * orders major, then minor, then micro. */
#define V_MAJ RECORDEDTOUR_VERSION_MAJOR
#define V_MIN RECORDEDTOUR_VERSION_MINOR
#define V_MIC RECORDEDTOUR_VERSION_MICRO
#define STRINGIFY(x) #x
#define VERSION_TEXT(a, b, c) STRINGIFY(a) "." STRINGIFY(b) "." STRINGIFY(c)
#if !RECORDEDTOUR_CHECK_VERSION(1, 0, 0)
#error "the headers say they are older than the first release"
#endif
typedef char version_checks_order[RECORDEDTOUR_CHECK_VERSION(V_MAJ, V_MIN, V_MIC) &&
    RECORDEDTOUR_CHECK_VERSION(V_MAJ, V_MIN, 0) && RECORDEDTOUR_CHECK_VERSION(V_MAJ, 0, 0) &&
    RECORDEDTOUR_CHECK_VERSION(V_MAJ - 1, 99, 99) && RECORDEDTOUR_CHECK_VERSION(0, 0, 0) &&
    !RECORDEDTOUR_CHECK_VERSION(V_MAJ, V_MIN, V_MIC + 1) &&
    !RECORDEDTOUR_CHECK_VERSION(V_MAJ, V_MIN + 1, 0) &&
    !RECORDEDTOUR_CHECK_VERSION(V_MAJ + 1, 0, 0) ? 1 : -1];
typedef char time_bits_are_the_callers[RECORDEDTOUR_TIME_BITS == sizeof(time_t) * 8 ? 1 : -1];

/* Event callbacks as a C caller writes them. */
static void on_owner(gpointer user_data, gint32 token, const gchar *owner) {
  (void)user_data, (void)token, (void)owner;
}
static void on_preset(gpointer user_data, gint32 on_preset_value) {
  (void)user_data, (void)on_preset_value;
}
static void on_move(gpointer user_data, gboolean is_moving) { (void)user_data, (void)is_moving; }

int main(void) {
  size_t i;
  gint32 r = -1;
  /* The shipped library works on the host's catalogue and semaphore, which
   * this program must not touch: it only resolves the catalogue functions
   * and calls finalize, which without a handle does nothing. */
  for (i = 0; i < sizeof catalogue_fns / sizeof catalogue_fns[0]; i++) {
    if (catalogue_fns[i] == NULL) {
      fprintf(stderr, "catalogue function %u unresolved\n", (unsigned)i);
      return 1;
    }
  }
  tour_key_file_finalize();

  /* A RecordedTour from C, with its defaults; publishing and polling would
   * reach the host's catalogue and status cache, so they are only resolved. */
  {
    RecordedTour *tour = RECORDED_TOUR(g_object_new(TYPE_RECORDED_TOUR, NULL));
    gint32 (*publish)(RecordedTour *) = recorded_tour_update_status_in_keyfile;
    gint32 (*poll)(RecordedTourPosition *, const struct timespec *, gint32,
                   const guint32 *, gint32, guint32) = poll_status_cache;
    tour->name[0] = 'x';
    tour->status = RECORDED_TOUR_RECORDING;
    recorded_tour_clear(tour);
    if (!IS_RECORDED_TOUR(tour) || IS_RECORDED_TOUR(NULL) || tour->slot != -1 ||
        tour->status != RECORDED_TOUR_STOPPED || tour->name[0] != '\0' ||
        tour->daemon_7 != -1 || publish == NULL || poll == NULL) {
      fprintf(stderr, "RecordedTour misbehaves from C\n");
      return 1;
    }
    g_object_unref(tour);
  }

  /* The event functions that reach no event bus: the tables, and the
   * disables and cleanup of what was never enabled. */
  ControlQueueOwnerCallback owner_cb = on_owner;
  PresetEventCallback preset_cb = on_preset;
  MovingEventCallback move_cb = on_move;
  void (*enable_preset)(PresetEventCallback, gpointer, gint32) = preset_events_init;
  void (*enable_move)(MovingEventCallback, gpointer, gint32) = tour_moving_events_enable;
  void (*init_owner)(ControlQueueOwnerCallback, gpointer) = control_queue_events_init;
  initialize_subscriber_queue();
  tour_moving_events_init();
  preset_events_cleanup(-1);
  preset_events_cleanup(3);
  tour_moving_events_disable(-1);
  control_queue_events_cleanup();
  if (owner_cb == NULL || preset_cb == NULL || move_cb == NULL || enable_preset == NULL ||
      enable_move == NULL || init_owner == NULL) {
    fputs("event functions unresolved\n", stderr);
    return 1;
  }
  get_random(3, 3, &r);
  if (r != 3) {
    fprintf(stderr, "get_random gave %d\n", (int)r);
    return 1;
  }
  (void)new_file_map;
  (void)existing_file_map;
  (void)file_copy;
  (void)file_removals;
  {
    /* Not called: the shipped paths are the host's own. */
    gboolean (*exists)(gint32) = recorded_tour_file_exists;
    (void)exists;
  }

  {
    static char response[RESPONSE_BUFFER_SIZE];
    char name[] = "Entrance";
    char status[] = "stopped";
    RecordingListEntry entry;
    GPtrArray *entries = g_ptr_array_new();
    float version = 0.0f;
    gint32 length;
    entry.recording_id = 3;
    entry.nice_name = name;
    entry.status = status;
    entry.camera = 1;
    entry.default_loop_delay = 60;
    g_ptr_array_add(entries, &entry);
    if (tour_cgi_http_verify_schema_version("1", &version) != 0 || version != schema_versions[0] ||
        tour_cgi_http_get_highest_schema_version() != 1.0f || strcmp(schema_deprecated[0], "false") != 0) {
      fprintf(stderr, "schema version table or check differs\n");
      return 1;
    }
    length = tour_cgi_http_generate_list_success_message(response, entries, version);
    g_ptr_array_free(entries, TRUE);
    if (length <= 0 || strncmp(response, "HTTP/1.0 200 OK\r\n", 17) != 0 ||
        strstr(response, "<NiceName>Entrance</NiceName>") == NULL) {
      fprintf(stderr, "list response %d: %s\n", (int)length, response);
      return 1;
    }
    tour_cgi_http_send_response(-1, response, length); /* not open: returns at once */
  }
  if (strcmp(RECORDEDTOUR_VERSION_STRING, VERSION_TEXT(V_MAJ, V_MIN, V_MIC)) != 0) {
    fprintf(stderr, "version string %s, numbers %s\n", RECORDEDTOUR_VERSION_STRING,
            VERSION_TEXT(V_MAJ, V_MIN, V_MIC));
    return 1;
  }
  printf("c99 consumer ran, headers of version %s\n", RECORDEDTOUR_VERSION_STRING);
  return 0;
}
