/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* A complete recorded-tour CGI.
 *
 * A web server runs it once per request, with the request's query in
 * QUERY_STRING, and sends on what it writes to its standard output. The
 * query interface is this example's own (docs/examples.md has all of it);
 * every action but getschemaversions also takes schemaversion=1.0:
 *
 *   action=list                        the tours (ListSuccess)
 *   action=getschemaversions           the schema versions
 *   action=record&name=NAME[&camera=N] a new tour (RecordSuccess: its id)
 *   action=rename&id=ID&name=NAME      a new name (GeneralSuccess)
 *   action=recordstart&id=ID           starts recording tour ID
 *   action=recordstop                  stores it (RecordSuccess: its id)
 *   action=play&id=ID                  plays tour ID, pass after pass
 *   action=stop                        ends the playback or recording
 *   action=delete&id=ID                deletes tour ID and its recording
 *   action=position[&camera=N]         the head's position (PositionSuccess)
 *
 * The list, a new tour and the position are answered from the library
 * alone; what records, plays or changes a tour is a command line to the
 * tour daemon (examples/daemon) on its Unix-domain socket, so that no tour
 * is deleted or renamed under a recording. Values are form-encoded ("%20",
 * "+"). Everything else is answered with the general error document, whose
 * ErrorCode says why:
 *
 *   -70   schemaversion missing or not supported
 *   -1    no such action, a bad argument, no free slot, a catalogue that is
 *         missing or does not load (never an empty list), a refusal of the
 *         daemon, or no daemon
 *   -100  the list does not fit the 4096-byte response
 *
 * Nothing of the request reaches a shell or a file name: the values are
 * checked, then handed to the library or to the daemon as numbers and
 * names.
 *
 * Build it like any program of the library (1.1 or later):
 *   cc -std=c99 recordedtour_cgi.c $(pkg-config --cflags --libs recordedtour)
 * and run it as the user that owns the catalogue semaphore (root on the
 * camera; see docs/operating.md). */
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <recordedtour/recordedtour.h>

#include "../daemon/tour_daemon_socket.h"

/* The longest query taken; a form of this CGI is far shorter. */
#define QUERY_MAX 2048
/* How long the daemon may take to answer. */
#define DAEMON_SECONDS 5

/* The stored form of a space in a name (see store_name). */
#define NO_BREAK_SPACE "\xc2\xa0"

/* Texts of the error documents. */
#define NO_CATALOGUE "The tour catalogue could not be read"
#define BAD_ID "id must be the recording id of a tour"
#define BAD_NAME "name must be 1 to 31 bytes of text"

/* The general error document. The builders refuse only what does not fit,
 * and a short description always does. */
static gint32 build_error(char *buf, gint32 code, const char *description,
                          float version) {
  return tour_cgi_http_generate_general_error_message(buf, code, description,
                                                      version);
}

/* ---- values of the request ------------------------------------------------ */

/* The name to store for what the client sent, or NULL when it is no name.
 * The catalogue gives back a name's first word only, so a space is stored
 * as a no-break space (U+00A0), which no reader takes for a word's end; the
 * list turns it back. Spaces at either end are dropped; any other control
 * or white-space character, invalid UTF-8, or more than 31 bytes once
 * stored, is refused. */
static char *store_name(const char *text) {
  GString *name;
  char *trimmed;
  size_t i;

  if (text == NULL || !g_utf8_validate(text, -1, NULL))
    return NULL;
  trimmed = g_strstrip(g_strdup(text));
  name = g_string_new(NULL);
  for (i = 0; trimmed[i] != '\0'; i++) {
    unsigned char c = (unsigned char)trimmed[i];
    if (c == ' ')
      g_string_append(name, NO_BREAK_SPACE);
    else if (c < 0x20 || c == 0x7f)
      break;
    else
      g_string_append_c(name, (char)c);
  }
  if (trimmed[i] != '\0' || name->len == 0 || name->len >= RECORDED_TOUR_NAME_SIZE) {
    g_string_free(name, TRUE);
    name = NULL;
  }
  g_free(trimmed);
  return name != NULL ? g_string_free(name, FALSE) : NULL;
}

/* The name as the client sent it: each no-break space a space again. */
static void show_name(char *name) {
  char *from = name, *to = name;

  while (*from != '\0') {
    if (strncmp(from, NO_BREAK_SPACE, 2) == 0) {
      *to++ = ' ';
      from += 2;
    } else {
      *to++ = *from++;
    }
  }
  *to = '\0';
}

/* ---- answers of the library alone ---------------------------------------- */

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
  for (i = 0; i < CATALOGUE_SLOTS; i++)
    show_name(infos[i].name);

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

/* action=record: a new tour in the first free slot, with the lowest free
 * recording id. */
static gint32 build_record(char *buf, GHashTable *query, float version) {
  const char *camera_text = g_hash_table_lookup(query, "camera");
  char *name = store_name(g_hash_table_lookup(query, "name"));
  gint32 camera = 1, id = -1, result;

  if (name == NULL)
    return build_error(buf, RECORDED_TOUR_ERROR_FAILED, BAD_NAME, version);
  if (camera_text != NULL && !tour_daemon_parse_number(camera_text, 1, IMAGE_SOURCES, &camera)) {
    g_free(name);
    return build_error(buf, RECORDED_TOUR_ERROR_FAILED, "camera must be 1 to 11", version);
  }
  /* The whole tour in one rewrite of the catalogue: no other process, and
   * no kill of this one, ever sees the slot half made. */
  result = recordedtour_catalogue_create_tour(RECORDEDTOUR_ANY_ID, name,
                                              RECORDEDTOUR_STATUS_STOPPED, camera,
                                              DEFAULT_LOOP_DELAY, NULL, &id);
  g_free(name);
  if (result != RECORDED_TOUR_OK)
    return build_error(buf, RECORDED_TOUR_ERROR_FAILED, "No tour could be created", version);
  return tour_cgi_http_generate_record_success_message(buf, id, version);
}

/* action=position: the head's position as poll_status_cache reads it, in a
 * document of this CGI's own, made of the library's pieces: the envelope's
 * start and end, and the header that carries the body's length. */
static gint32 build_position(char *buf, GHashTable *query, float version) {
  const char *camera_text = g_hash_table_lookup(query, "camera");
  RecordedTourPosition position;
  char body[RESPONSE_BUFFER_SIZE];
  gint32 camera = 1, length, header;

  if (camera_text != NULL && !tour_daemon_parse_number(camera_text, 1, IMAGE_SOURCES, &camera))
    return build_error(buf, RECORDED_TOUR_ERROR_FAILED, "camera must be 1 to 11", version);
  /* Camera N is image source N, and its head the head N - 1. */
  if (poll_status_cache(&position, NULL, 3, NULL, 0, (guint32)(camera - 1)) != RECORDED_TOUR_OK)
    return build_error(buf, RECORDED_TOUR_ERROR_FAILED, "The head's position could not be read",
                       version);
  length = tour_cgi_http_generate_body_start(body, version);
  if (length < 0 || length >= RESPONSE_BUFFER_SIZE / 2)
    return RECORDED_TOUR_ERROR_RESPONSE_TOO_LONG;
  length += g_snprintf(body + length, sizeof body - (size_t)length,
                       "<Success><PositionSuccess><Camera>%d</Camera><Pan>%d</Pan>"
                       "<Tilt>%d</Tilt><Zoom>%d</Zoom></PositionSuccess></Success>",
                       (int)camera, (int)position.pan, (int)position.tilt, (int)position.zoom);
  length += tour_cgi_http_generate_body_end(body + length);
  header = tour_cgi_http_generate_header(buf, length);
  if (header < 0 || header + length >= RESPONSE_BUFFER_SIZE)
    return RECORDED_TOUR_ERROR_RESPONSE_TOO_LONG;
  memcpy(buf + header, body, (size_t)length + 1);
  return header + length;
}

/* ---- answers of the daemon ------------------------------------------------ */

/* Sends one command line to the tour daemon and reads its one reply line
 * into reply. FALSE when the daemon cannot be reached or does not answer in
 * time. */
static gboolean ask_daemon(const char *command, char *reply, size_t size) {
  struct sockaddr_un addr;
  struct timeval limit = {DAEMON_SECONDS, 0};
  char *path = tour_daemon_socket_path(), *line;
  size_t used = 0;
  gboolean sent;
  int fd;

  memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  g_strlcpy(addr.sun_path, path, sizeof addr.sun_path);
  g_free(path);
  fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0)
    return FALSE;
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  line = g_strdup_printf("%s\n", command);
  sent = connect(fd, (struct sockaddr *)&addr, sizeof addr) == 0 &&
         send(fd, line, strlen(line), MSG_NOSIGNAL) == (ssize_t)strlen(line);
  g_free(line);
  while (sent && used + 1 < size) {
    ssize_t got = recv(fd, reply + used, size - 1 - used, 0);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    used += (size_t)got;
    if (memchr(reply, '\n', used) != NULL)
      break;
  }
  close(fd);
  reply[used] = '\0';
  if (!sent || strchr(reply, '\n') == NULL)
    return FALSE;
  *strchr(reply, '\n') = '\0';
  return TRUE;
}

/* The answer to a command of the daemon: the error document with the
 * daemon's reason, or success; recordstop tells the id it stored. */
static gint32 build_command(char *buf, const char *command, gboolean tells_id, float version) {
  char reply[TOUR_DAEMON_REPLY_MAX + 2];
  int id = -1;

  if (!ask_daemon(command, reply, sizeof reply))
    return build_error(buf, RECORDED_TOUR_ERROR_FAILED, "The tour daemon does not answer",
                       version);
  if (strncmp(reply, "ERR ", 4) == 0)
    return build_error(buf, RECORDED_TOUR_ERROR_FAILED, reply + 4, version);
  if (strncmp(reply, "OK", 2) != 0)
    return build_error(buf, RECORDED_TOUR_ERROR_FAILED, "The tour daemon's answer is not understood",
                       version);
  if (tells_id && sscanf(reply, "OK stored %d", &id) == 1)
    return tour_cgi_http_generate_record_success_message(buf, id, version);
  return tour_cgi_http_generate_general_success_message(buf, version);
}

/* The actions that name a tour by its recording id: rename, recordstart,
 * play and delete. */
static gint32 build_tour_command(char *buf, const char *action, GHashTable *query,
                                 float version) {
  char command[TOUR_DAEMON_LINE_MAX + 1];
  gint32 id, result;

  if (!tour_daemon_parse_number(g_hash_table_lookup(query, "id"), 0, G_MAXINT32, &id))
    return build_error(buf, RECORDED_TOUR_ERROR_FAILED, BAD_ID, version);
  if (strcmp(action, "rename") == 0) {
    char *name = store_name(g_hash_table_lookup(query, "name"));
    if (name == NULL)
      return build_error(buf, RECORDED_TOUR_ERROR_FAILED, BAD_NAME, version);
    g_snprintf(command, sizeof command, "rename %d %s", (int)id, name);
    g_free(name);
  } else if (strcmp(action, "recordstart") == 0) {
    g_snprintf(command, sizeof command, "record start %d", (int)id);
  } else {
    g_snprintf(command, sizeof command, "%s %d", action, (int)id);
  }
  result = build_command(buf, command, FALSE, version);
  return result;
}

/* ---- the request ---------------------------------------------------------- */

/* Builds the answer to one query into buf; its length, or below 0. */
static gint32 answer(char *buf, GHashTable *query) {
  static const char *const tour_actions[] = {"rename", "recordstart", "play", "delete"};
  const char *action = query != NULL ? g_hash_table_lookup(query, "action") : NULL;
  float version;
  /* version receives the supported version on every call, also when the
   * request's is refused: every answer is stamped with it. */
  gint32 verified = tour_cgi_http_verify_schema_version(
      query != NULL ? g_hash_table_lookup(query, "schemaversion") : NULL, &version);
  gboolean known = FALSE;
  size_t i;

  if (action != NULL && strcmp(action, "getschemaversions") == 0)
    return tour_cgi_http_generate_gsv_success_message(buf, version);
  for (i = 0; i < G_N_ELEMENTS(tour_actions); i++)
    known = known || (action != NULL && strcmp(action, tour_actions[i]) == 0);
  known = known || (action != NULL && (strcmp(action, "list") == 0 || strcmp(action, "record") == 0 ||
                                       strcmp(action, "recordstop") == 0 ||
                                       strcmp(action, "stop") == 0 ||
                                       strcmp(action, "position") == 0));
  if (!known)
    return build_error(buf, RECORDED_TOUR_ERROR_FAILED, "Unknown action", version);
  if (verified != RECORDED_TOUR_OK)
    return build_error(buf, RECORDED_TOUR_ERROR_UNSUPPORTED_SCHEMA_VERSION,
                       "Unsupported schema version", version);
  if (strcmp(action, "list") == 0)
    return build_list(buf, version);
  if (strcmp(action, "record") == 0)
    return build_record(buf, query, version);
  if (strcmp(action, "position") == 0)
    return build_position(buf, query, version);
  if (strcmp(action, "recordstop") == 0)
    return build_command(buf, "record stop", TRUE, version);
  if (strcmp(action, "stop") == 0)
    return build_command(buf, "stop", FALSE, version);
  return build_tour_command(buf, action, query, version);
}

int main(void) {
  const char *query_string = getenv("QUERY_STRING");
  char buf[RESPONSE_BUFFER_SIZE];
  GHashTable *query = NULL;
  gint32 length;

  /* A client that goes away must not kill the CGI: with SIGPIPE ignored, a
   * write to it fails with EPIPE, which the library's delivery takes as the
   * end of the request. */
  signal(SIGPIPE, SIG_IGN);
  openlog("recordedtour-cgi", LOG_PID, LOG_USER);

  /* The semaphore makes each catalogue operation atomic with the daemon's. */
  tour_key_file_init();
  if (query_string != NULL && strlen(query_string) > QUERY_MAX) {
    /* Longer than any query of this CGI: not even parsed. */
    length = build_error(buf, RECORDED_TOUR_ERROR_FAILED, "The query is too long",
                         tour_cgi_http_get_highest_schema_version());
  } else {
    /* NULL for a query that is not form-encoded: answered as an unknown
     * action. */
    query = g_uri_parse_params(query_string != NULL ? query_string : "", -1, "&",
                               G_URI_PARAMS_WWW_FORM, NULL);
    length = answer(buf, query);
  }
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
