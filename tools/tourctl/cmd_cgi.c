/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* tourctl respond ...: prints the HTTP response the CGI would send. */
#include <ctype.h>
#include <errno.h>
#include <float.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <recordedtour/catalogue.h>
#include <recordedtour/cgi.h>

#include "catalogue_common.h"
#include "respond.h"
#include "text.h"
#include "tourctl.h"

/* What every respond command takes besides its own arguments. */
struct respond_options {
  float version;
  int body_only;
  int error_response; /* respond list: the error document when it fails */
  int positional;  /* how many positional arguments were found */
  char *args[2];
};

/* The schema version as the builders take it: a float, which must be finite
 * (1e39 is a finite double but no float). */
static int parse_version(const char *command, const char *text, float *version) {
  char *end = NULL;
  errno = 0;
  const double v = strtod(text, &end);
  if (text[0] == '\0' || *end != '\0' || isspace((unsigned char)text[0]))
    return tourctl_usage_error(command, "--version '%s' is not a decimal number", text);
  const float f = (float)v;
  if (errno == ERANGE || !isfinite(v) || !isfinite(f))
    return tourctl_usage_error(command, "--version '%s' is not finite as a float "
                               "(at most %g)", text, (double)FLT_MAX);
  *version = f;
  return TOURCTL_OK;
}

static int parse_options(const char *command, int argc, char **argv, int wanted,
                         struct respond_options *opts) {
  opts->version = tour_cgi_http_get_highest_schema_version();
  opts->body_only = 0;
  opts->error_response = 0;
  opts->positional = 0;
  const int is_list = strcmp(command, "respond list") == 0;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--body") == 0) {
      opts->body_only = 1;
    } else if (is_list && strcmp(argv[i], "--error-response") == 0) {
      opts->error_response = 1;
    } else if (strcmp(argv[i], "--version") == 0) {
      if (++i == argc)
        return tourctl_usage_error(command, "option --version needs a value");
      if (parse_version(command, argv[i], &opts->version) != TOURCTL_OK)
        return TOURCTL_USAGE;
    } else if (opts->positional < wanted) {
      opts->args[opts->positional++] = argv[i];
    } else {
      return tourctl_usage_error(command, "unexpected argument '%s'", argv[i]);
    }
  }
  if (opts->positional != wanted)
    return tourctl_usage_error(command, "expects %d argument%s", wanted,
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
  /* What the catalogue holds reaches a terminal escaped; a pipe or a file
   * gets the bytes the client would. */
  char *shown = isatty(STDOUT_FILENO) ? tourctl_escape_n(start, n, TOURCTL_ESCAPE_KEEP_LINES)
                                      : NULL;
  const char *out = shown != NULL ? shown : start;
  const size_t out_n = shown != NULL ? strlen(shown) : n;
  const int failed = fwrite(out, 1, out_n, stdout) != out_n || fflush(stdout) != 0;
  const int err = errno;
  g_free(shown);
  if (failed)
    return tourctl_fail(TOURCTL_FAILED, "cannot write the response: %s", strerror(err));
  return TOURCTL_OK;
}

/* Builds the response into buf; *rc may report a wrong argument. */
typedef gint32 (*build_fn)(char *buf, const struct respond_options *o, int *rc);

static int respond(const char *command, int argc, char **argv, int wanted, build_fn build) {
  struct respond_options o;
  int rc = parse_options(command, argc, argv, wanted, &o);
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
  if (tourctl_parse_number("recording id", o->args[0], G_MININT32, G_MAXINT32, &id) !=
      TOURCTL_OK) {
    *rc = TOURCTL_USAGE;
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
  if (tourctl_parse_number("error code", o->args[0], G_MININT32, G_MAXINT32, &code) !=
      TOURCTL_OK) {
    *rc = TOURCTL_USAGE;
    return -1;
  }
  return tour_cgi_http_generate_general_error_message(buf, code, o->args[1], o->version);
}

gint32 tourctl_respond_list(char *buf, float version, int *rc) {
  /* One load of the catalogue for the whole list, as the CGI makes it. A
   * slot without a group is left as it was: at -1, as the searches have it. */
  RecordedTourInfo infos[CATALOGUE_SLOTS];
  memset(infos, 0, sizeof infos);
  for (int s = 0; s < CATALOGUE_SLOTS; s++)
    infos[s].id = -1;
  if (tour_key_file_recorded_tour_fetch_all_recorded_tours(infos, CATALOGUE_SLOTS) != 0) {
    *rc = catalogue_failed("build the list response");
    return -1;
  }
  return recordedtour_cgi_generate_list_response(buf, infos, CATALOGUE_SLOTS, version);
}

static gint32 build_list(char *buf, const struct respond_options *o, int *rc) {
  catalogue_open();
  gint32 length = tourctl_respond_list(buf, o->version, rc);
  catalogue_close();
  if (*rc == TOURCTL_FAILED && o->error_response) {
    /* The reason is on stderr; the client gets the general error. */
    length = tour_cgi_http_generate_general_error_message(
        buf, TOURCTL_LIST_ERROR_CODE, TOURCTL_LIST_ERROR_DESCRIPTION, o->version);
    if (length >= 0) {
      print_response(buf, length, o->body_only);
      return -1; /* printed; exit status stays TOURCTL_FAILED */
    }
  }
  return length;
}

static int run_list(int argc, char **argv) {
  return respond("respond list", argc, argv, 0, build_list);
}
static int run_record(int argc, char **argv) {
  return respond("respond record", argc, argv, 1, build_record);
}
static int run_success(int argc, char **argv) {
  return respond("respond success", argc, argv, 0, build_success);
}
static int run_schema(int argc, char **argv) {
  return respond("respond schema", argc, argv, 0, build_schema);
}
static int run_error(int argc, char **argv) {
  return respond("respond error", argc, argv, 2, build_error);
}

#define RESPOND_OPTIONS "[--version V] [--body]"

const struct tourctl_command tourctl_cgi_commands[] = {
    {"respond list", RESPOND_OPTIONS " [--error-response]",
     "print the CGI's list response for the catalogue's tours (--error-response: "
     "the general error response when the catalogue does not load)", run_list},
    {"respond record", "ID " RESPOND_OPTIONS, "print the CGI's record-success response",
     run_record},
    {"respond success", RESPOND_OPTIONS, "print the CGI's general-success response",
     run_success},
    {"respond schema", RESPOND_OPTIONS, "print the CGI's schema-versions response", run_schema},
    {"respond error", "CODE TEXT " RESPOND_OPTIONS, "print the CGI's error response", run_error},
    {NULL, NULL, NULL, NULL},
};
