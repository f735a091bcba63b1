/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* A complete recorded-tour CGI.
 *
 * A web server runs it once per request, with the request's query in
 * QUERY_STRING, and sends on what it writes to its standard output. The
 * query interface is this example's own:
 *
 *   action=list&schemaversion=1.0
 *       the tours of the catalogue (ListSuccess)
 *   action=getschemaversions
 *       the supported schema versions (GetSchemaVersionsSuccess)
 *   action=record&schemaversion=1.0&name=NAME[&camera=N]
 *       creates a tour named NAME (1 to 31 bytes, no white space) for camera
 *       N (1 to 11, default 1) and answers its recording id (RecordSuccess)
 *
 * Values are form-encoded ("%20", "+"). Everything else is answered with the
 * general error document, whose ErrorCode says why:
 *
 *   -70   schemaversion missing or not supported
 *   -1    no such action, a bad argument, no free slot, or a catalogue that
 *         is missing or does not load (never an empty list)
 *   -100  the list does not fit the 4096-byte response
 *
 * Build it like any program of the library (1.1 or later, for the new tour
 * in one rewrite and the list response):
 *   cc -std=c99 recordedtour_cgi.c $(pkg-config --cflags --libs recordedtour)
 * and run it as the user that owns the catalogue semaphore (root on the
 * camera; see docs/operating.md). */
#define _POSIX_C_SOURCE 200809L

#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <syslog.h>
#include <unistd.h>

#include <recordedtour/recordedtour.h>

/* Texts of the error documents. */
#define NO_CATALOGUE "The tour catalogue could not be read"

/* The general error document. The builders refuse only what does not fit,
 * and a short description always does. */
static gint32 build_error(char *buf, gint32 code, const char *description,
                          float version) {
  return tour_cgi_http_generate_general_error_message(buf, code, description,
                                                      version);
}

/* action=list: one locked read of all ten slots, then the list response of
 * those in use. */
static gint32 build_list(char *buf, float version) {
  RecordedTourInfo infos[CATALOGUE_SLOTS];
  gint32 i, length;

  /* A slot whose group is missing is left as it is: start from "no tour". */
  memset(infos, 0, sizeof infos);
  for (i = 0; i < CATALOGUE_SLOTS; i++)
    infos[i].id = -1;
  /* A catalogue that is missing or does not load is an error to tell the
   * client, not an empty list. */
  if (tour_key_file_recorded_tour_fetch_all_recorded_tours(infos, CATALOGUE_SLOTS) !=
      RECORDED_TOUR_OK)
    return build_error(buf, RECORDED_TOUR_ERROR_FAILED, NO_CATALOGUE, version);

  /* One RecordingInformation per record in use (id not -1: the others are
   * free or half made). */
  length = recordedtour_cgi_generate_list_response(buf, infos, CATALOGUE_SLOTS, version);

  /* Names are escaped for XML, so ten long names full of '&' can outgrow
   * the buffer. The list is then refused whole, never cut. */
  if (length == RECORDED_TOUR_ERROR_RESPONSE_TOO_LONG)
    return build_error(buf, RECORDED_TOUR_ERROR_RESPONSE_TOO_LONG,
                       "The list does not fit the response", version);
  return length;
}

/* A tour name the catalogue gives back whole: the library reads a name back
 * as its first word, so white space would cut it. */
static gboolean valid_name(const char *name) {
  size_t n = strlen(name), i;
  if (n == 0 || n >= RECORDED_TOUR_NAME_SIZE)
    return FALSE;
  for (i = 0; i < n; i++)
    if (g_ascii_isspace(name[i]) || g_ascii_iscntrl(name[i]))
      return FALSE;
  return TRUE;
}

/* action=record: a new tour in the first free slot, with the lowest free
 * recording id. */
static gint32 build_record(char *buf, GHashTable *query, float version) {
  const char *name = g_hash_table_lookup(query, "name");
  const char *camera_text = g_hash_table_lookup(query, "camera");
  gint32 camera = 1, id = -1;

  if (name == NULL || !valid_name(name))
    return build_error(buf, RECORDED_TOUR_ERROR_FAILED,
                       "name must be 1 to 31 bytes without white space", version);
  if (camera_text != NULL) {
    char *end;
    long value = strtol(camera_text, &end, 10);
    if (*camera_text == '\0' || *end != '\0' || value < 1 || value > IMAGE_SOURCES)
      return build_error(buf, RECORDED_TOUR_ERROR_FAILED,
                         "camera must be 1 to 11", version);
    camera = (gint32)value;
  }

  /* The whole tour in one rewrite of the catalogue: no other process, and
   * no kill of this one, ever sees the slot half made. */
  if (recordedtour_catalogue_create_tour(RECORDEDTOUR_ANY_ID, name, RECORDEDTOUR_STATUS_STOPPED,
                                         camera, DEFAULT_LOOP_DELAY, NULL,
                                         &id) != RECORDED_TOUR_OK)
    return build_error(buf, RECORDED_TOUR_ERROR_FAILED,
                       "No tour could be created", version);
  return tour_cgi_http_generate_record_success_message(buf, id, version);
}

/* Builds the answer to one query into buf; its length, or below 0. */
static gint32 answer(char *buf, GHashTable *query) {
  const char *action = query != NULL ? g_hash_table_lookup(query, "action") : NULL;
  float version;
  /* version receives the supported version on every call, also when the
   * request's is refused: every answer is stamped with it. */
  gint32 verified = tour_cgi_http_verify_schema_version(
      query != NULL ? g_hash_table_lookup(query, "schemaversion") : NULL, &version);

  if (action != NULL && strcmp(action, "getschemaversions") == 0)
    return tour_cgi_http_generate_gsv_success_message(buf, version);
  if (action == NULL || (strcmp(action, "list") != 0 && strcmp(action, "record") != 0))
    return build_error(buf, RECORDED_TOUR_ERROR_FAILED, "Unknown action", version);
  if (verified != RECORDED_TOUR_OK)
    return build_error(buf, RECORDED_TOUR_ERROR_UNSUPPORTED_SCHEMA_VERSION,
                       "Unsupported schema version", version);
  if (strcmp(action, "list") == 0)
    return build_list(buf, version);
  return build_record(buf, query, version);
}

int main(void) {
  const char *query_string = getenv("QUERY_STRING");
  char buf[RESPONSE_BUFFER_SIZE];
  GHashTable *query;
  gint32 length;

  /* A client that goes away must not kill the CGI: with SIGPIPE ignored, a
   * write to it fails with EPIPE, which the library's delivery takes as the
   * end of the request. */
  signal(SIGPIPE, SIG_IGN);
  openlog("recordedtour-cgi", LOG_PID, LOG_USER);

  /* NULL for a query that is not form-encoded: answered as an unknown
   * action. */
  query = g_uri_parse_params(query_string != NULL ? query_string : "", -1, "&",
                             G_URI_PARAMS_WWW_FORM, NULL);

  /* The semaphore makes each catalogue operation atomic with the daemon's. */
  tour_key_file_init();
  length = answer(buf, query);
  tour_key_file_finalize();
  if (query != NULL)
    g_hash_table_unref(query);

  if (length < 0)
    return 1; /* nothing that could be sent (logged by the library) */
  /* Writes the whole response without waiting for a slow client, and closes
   * standard output. */
  tour_cgi_http_send_response(STDOUT_FILENO, buf, length);
  closelog();
  return 0;
}
