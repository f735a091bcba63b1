/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* tourctl respond ...: prints the HTTP response the CGI would send. */
#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <recordedtour/catalogue.h>
#include <recordedtour/cgi.h>

#include "catalogue_common.h"
#include "respond.h"
#include "tourctl.h"

/* What every respond command takes besides its own arguments. */
struct respond_options {
  float version;
  int body_only;
  int positional;  /* how many positional arguments were found */
  char *args[2];
};

static int parse_options(int argc, char **argv, int wanted,
                         struct respond_options *opts) {
  opts->version = tour_cgi_http_get_highest_schema_version();
  opts->body_only = 0;
  opts->positional = 0;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--body") == 0) {
      opts->body_only = 1;
    } else if (strcmp(argv[i], "--version") == 0) {
      char *end = NULL;
      if (++i == argc)
        return tourctl_fail(TOURCTL_USAGE, "--version needs a value");
      errno = 0;
      const double v = strtod(argv[i], &end);
      if (argv[i][0] == '\0' || *end != '\0' || errno != 0 || !isfinite(v))
        return tourctl_fail(TOURCTL_USAGE, "'%s' is not a schema version", argv[i]);
      opts->version = (float)v;
    } else if (opts->positional < wanted) {
      opts->args[opts->positional++] = argv[i];
    } else {
      return tourctl_fail(TOURCTL_USAGE, "unexpected argument '%s'", argv[i]);
    }
  }
  if (opts->positional != wanted)
    return tourctl_fail(TOURCTL_USAGE, "expected %d argument%s (see --help)", wanted,
                        wanted == 1 ? "" : "s");
  return TOURCTL_OK;
}

/* Prints the response exactly as it would go to the client, or its body. */
static int print_response(const char *buf, gint32 length, int body_only) {
  if (length < 0)
    return tourctl_fail(TOURCTL_FAILED, "the response does not fit in %d bytes",
                        RESPONSE_BUFFER_SIZE);
  const char *start = buf;
  if (body_only) {
    const char *blank = strstr(buf, "\r\n\r\n");
    start = blank != NULL ? blank + 4 : buf;
  }
  const size_t n = (size_t)length - (size_t)(start - buf);
  if (fwrite(start, 1, n, stdout) != n || fflush(stdout) != 0)
    return tourctl_fail(TOURCTL_FAILED, "cannot write the response");
  return TOURCTL_OK;
}

/* Builds the response into buf; *rc may report a wrong argument. */
typedef gint32 (*build_fn)(char *buf, const struct respond_options *o, int *rc);

static int respond(int argc, char **argv, int wanted, build_fn build) {
  struct respond_options o;
  int rc = parse_options(argc, argv, wanted, &o);
  if (rc != TOURCTL_OK)
    return rc;
  static char buf[RESPONSE_BUFFER_SIZE];
  const gint32 length = build(buf, &o, &rc);
  return rc != TOURCTL_OK ? rc : print_response(buf, length, o.body_only);
}

static gint32 build_success(char *buf, const struct respond_options *o, int *rc) {
  (void)rc;
  return tour_cgi_http_generate_general_success_message(buf, o->version);
}

static gint32 build_record(char *buf, const struct respond_options *o, int *rc) {
  int id;
  if (tourctl_parse_int(o->args[0], &id) != 0) {
    *rc = tourctl_fail(TOURCTL_USAGE, "'%s' is not a recording id", o->args[0]);
    return -1;
  }
  return tour_cgi_http_generate_record_success_message(buf, id, o->version);
}

static gint32 build_schema(char *buf, const struct respond_options *o, int *rc) {
  (void)rc;
  return tour_cgi_http_generate_gsv_success_message(buf, o->version);
}

static gint32 build_error(char *buf, const struct respond_options *o, int *rc) {
  int code;
  if (tourctl_parse_int(o->args[0], &code) != 0) {
    *rc = tourctl_fail(TOURCTL_USAGE, "'%s' is not an error code", o->args[0]);
    return -1;
  }
  return tour_cgi_http_generate_general_error_message(buf, code, o->args[1], o->version);
}

gint32 tourctl_respond_list(char *buf, float version, int *rc) {
  gint32 *slots = NULL;
  const gint32 count = tour_key_file_recorded_tour_get_recorded_tours(&slots);
  RecordedTourInfo infos[CATALOGUE_SLOTS];
  RecordingListEntry entries[CATALOGUE_SLOTS];
  GPtrArray *list = g_ptr_array_new();
  for (gint32 i = 0; *rc == TOURCTL_OK && i < count && i < CATALOGUE_SLOTS; i++) {
    memset(&infos[i], 0, sizeof infos[i]);
    if (tour_key_file_recorded_tour_fetch_recorded_tour(slots[i], &infos[i]) != 0) {
      *rc = catalogue_failed("read slot %d for the list", (int)slots[i]);
      break;
    }
    entries[i].recording_id = infos[i].id;
    entries[i].nice_name = infos[i].name;
    entries[i].status = infos[i].status;
    entries[i].camera = infos[i].camera;
    entries[i].default_loop_delay = infos[i].loopdelay;
    g_ptr_array_add(list, &entries[i]);
  }
  g_free(slots);
  gint32 length = -1;
  if (*rc == TOURCTL_OK)
    length = tour_cgi_http_generate_list_success_message(buf, list, version);
  g_ptr_array_free(list, TRUE);
  return length;
}

static gint32 build_list(char *buf, const struct respond_options *o, int *rc) {
  catalogue_open();
  const gint32 length = tourctl_respond_list(buf, o->version, rc);
  catalogue_close();
  return length;
}

static int run_list(int argc, char **argv) { return respond(argc, argv, 0, build_list); }
static int run_record(int argc, char **argv) { return respond(argc, argv, 1, build_record); }
static int run_success(int argc, char **argv) { return respond(argc, argv, 0, build_success); }
static int run_schema(int argc, char **argv) { return respond(argc, argv, 0, build_schema); }
static int run_error(int argc, char **argv) { return respond(argc, argv, 2, build_error); }

#define RESPOND_OPTIONS "[--version V] [--body]"

const struct tourctl_command tourctl_cgi_commands[] = {
    {"respond list", RESPOND_OPTIONS,
     "print the CGI's list response for the catalogue's tours", run_list},
    {"respond record", "ID " RESPOND_OPTIONS, "print the CGI's record-success response",
     run_record},
    {"respond success", RESPOND_OPTIONS, "print the CGI's general-success response",
     run_success},
    {"respond schema", RESPOND_OPTIONS, "print the CGI's schema-versions response", run_schema},
    {"respond error", "CODE TEXT " RESPOND_OPTIONS, "print the CGI's error response", run_error},
    {NULL, NULL, NULL, NULL},
};
