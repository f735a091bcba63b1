/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The joystick of the simulated camera, for the web page's demo: a CGI that
 * moves the simulated PTZ head one step, as an operator would with the
 * camera's own PTZ controls while a tour is recorded.
 *
 *   move=left|right|up|down|in|out|home
 *
 * It reads where head 0 is (poll_status_cache; a head never placed is at
 * home, pan 0, tilt 0, zoom 1000) and moves it one step (sim_head.c). While
 * a tour plays, the tour drives the head, and a step is refused. Answers
 * are the library's documents: GeneralSuccess, or GeneralError with the
 * reason. Development builds only: a camera has a PTZ control of its own. */
#define _POSIX_C_SOURCE 200809L

#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <syslog.h>
#include <unistd.h>

#include <recordedtour/recordedtour.h>

#include "../daemon/sim_head.h"

typedef struct {
  const char *name;
  gint32 pan, tilt, zoom;
} Step;

static const Step steps[] = {
    {"left", -500, 0, 0}, {"right", 500, 0, 0}, {"up", 0, 300, 0},
    {"down", 0, -300, 0}, {"in", 0, 0, 500},    {"out", 0, 0, -500},
};

/* TRUE while any tour plays. */
static gboolean tour_playing(void) {
  RecordedTourInfo infos[CATALOGUE_SLOTS];
  gint32 i;

  memset(infos, 0, sizeof infos);
  for (i = 0; i < CATALOGUE_SLOTS; i++)
    infos[i].id = -1;
  if (tour_key_file_recorded_tour_fetch_all_recorded_tours(infos, CATALOGUE_SLOTS) !=
      RECORDED_TOUR_OK)
    return FALSE;
  for (i = 0; i < CATALOGUE_SLOTS; i++)
    if (infos[i].id != -1 && strcmp(infos[i].status, RECORDEDTOUR_STATUS_PLAYING) == 0)
      return TRUE;
  return FALSE;
}

static const char *move(const char *how) {
  RecordedTourPosition at = {0, 0, 1000, 0};
  size_t i;

  if (how == NULL)
    return "move must be left, right, up, down, in, out or home";
  if (tour_playing())
    return "A tour is playing: it drives the head";
  if (strcmp(how, "home") == 0)
    return sim_head_move(0, 0, 0, 1000) ? NULL : "The head could not be moved";
  for (i = 0; i < G_N_ELEMENTS(steps); i++)
    if (strcmp(how, steps[i].name) == 0) {
      /* From where the head is; one never placed is at home. */
      poll_status_cache(&at, NULL, 3, NULL, 0, 0);
      return sim_head_move(0, at.pan + steps[i].pan, at.tilt + steps[i].tilt,
                           CLAMP(at.zoom + steps[i].zoom, 1000, 9999))
                 ? NULL
                 : "The head could not be moved";
    }
  return "move must be left, right, up, down, in, out or home";
}

int main(void) {
  const char *query_string = getenv("QUERY_STRING");
  float version = tour_cgi_http_get_highest_schema_version();
  char buf[RESPONSE_BUFFER_SIZE];
  GHashTable *query = NULL;
  const char *why;
  gint32 length;

  signal(SIGPIPE, SIG_IGN);
  openlog("sim-head-cgi", LOG_PID, LOG_USER);
  if (query_string != NULL && strlen(query_string) < 256)
    query = g_uri_parse_params(query_string, -1, "&", G_URI_PARAMS_WWW_FORM, NULL);
  tour_key_file_init();
  why = move(query != NULL ? g_hash_table_lookup(query, "move") : NULL);
  tour_key_file_finalize();
  length = why == NULL ? tour_cgi_http_generate_general_success_message(buf, version)
                       : tour_cgi_http_generate_general_error_message(
                             buf, RECORDED_TOUR_ERROR_FAILED, why, version);
  if (query != NULL)
    g_hash_table_unref(query);
  if (length < 0)
    return 1;
  tour_cgi_http_send_response(STDOUT_FILENO, buf, length);
  closelog();
  return 0;
}
