/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

#include "demo_response.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Checks an HTTP list response in two stages: the header by string search, then the XML body by
   GLib's markup parser. The parser callbacks share this state: they note the innermost open
   element, collect the fields of the recording being read, and copy them to the result when its
   closing tag shows the wanted id. Counters of roots and matches are judged after the parse.
   Failures return -1 with a newly allocated reason. */
struct parse_state {
  struct demo_response_check *check;
  gint32 want_id;
  int depth, roots, found;
  const char *element;   /* the innermost open element */
  char id_text[16];      /* of the RecordingInformation being read */
  char name[64], status[16];
};

static void start_element(GMarkupParseContext *context, const gchar *name,
                          const gchar **attribute_names, const gchar **attribute_values,
                          gpointer user_data, GError **error) {
  struct parse_state *s = user_data;
  (void)context;
  (void)error;
  /* Zero before the increment marks a top-level element, so SchemaVersion is taken from there and
     not from nested elements. */
  if (s->depth++ == 0) {
    s->roots += strcmp(name, "RecordedTourResponse") == 0;
    for (int i = 0; attribute_names[i] != NULL; i++)
      if (strcmp(attribute_names[i], "SchemaVersion") == 0)
        g_strlcpy(s->check->schema_version, attribute_values[i],
                  sizeof s->check->schema_version);
  }
  if (strcmp(name, "RecordingInformation") == 0) {
    s->check->tours++;
    /* Cleared for the new recording, so that one without a NiceName or Status does not inherit the
       values of the one before. */
    s->id_text[0] = s->name[0] = s->status[0] = '\0';
  }
  /* A borrowed pointer into the parser's data; end_element drops it. */
  s->element = name;
}

static void end_element(GMarkupParseContext *context, const gchar *name, gpointer user_data,
                        GError **error) {
  struct parse_state *s = user_data;
  (void)context;
  (void)error;
  s->depth--;
  /* After a closing tag no element counts as current, so the white space between elements is
     ignored by text. */
  s->element = NULL;
  /* atoi gives 0 for empty text, so the test for a non-empty id keeps a recording without an id
     from matching id 0. */
  if (strcmp(name, "RecordingInformation") == 0 && atoi(s->id_text) == s->want_id &&
      s->id_text[0] != '\0') {
    /* Counted instead of flagged, so that a tour listed twice is noticed after the parse. */
    s->found++;
    g_strlcpy(s->check->name, s->name, sizeof s->check->name);
    g_strlcpy(s->check->status, s->status, sizeof s->check->status);
  }
}

static void text(GMarkupParseContext *context, const gchar *text, gsize length,
                 gpointer user_data, GError **error) {
  struct parse_state *s = user_data;
  char *target = NULL;
  size_t size = 0;
  (void)context;
  (void)error;
  if (s->element == NULL)
    return;
  if (strcmp(s->element, "RecordingId") == 0)
    target = s->id_text, size = sizeof s->id_text;
  else if (strcmp(s->element, "NiceName") == 0)
    target = s->name, size = sizeof s->name;
  else if (strcmp(s->element, "Status") == 0)
    target = s->status, size = sizeof s->status;
  /* The bound counts the terminator: a text of 20 bytes for the 16 byte status keeps 15, one of 7
     bytes is copied whole. */
  if (target != NULL)
    g_strlcpy(target, text, MIN(size, length + 1));
}

/* Returns -1 so that a check can set the reason and leave in one statement; the caller frees the
   copy. */
static int fail(char **problem, const char *what) {
  *problem = g_strdup(what);
  return -1;
}

int demo_response_check(const char *buf, gint32 length, gint32 id,
                        struct demo_response_check *check, char **problem) {
  static const char status_line[] = "HTTP/1.0 200 OK\r\n";
  static const GMarkupParser parser = {start_element, end_element, text, NULL, NULL};
  memset(check, 0, sizeof *check);
  *problem = NULL;
  /* The buffer must be terminated. A NUL inside the text makes strlen smaller than length and is
     refused, so the string searches below see the whole response. */
  if (length <= 0 || strlen(buf) != (size_t)length)
    return fail(problem, "its length is not that of the text in the buffer");
  if (strncmp(buf, status_line, sizeof status_line - 1) != 0)
    return fail(problem, "it does not start with HTTP/1.0 200 OK");
  const char *blank = strstr(buf, "\r\n\r\n");
  const char *field = strstr(buf, "\r\nContent-Length: ");
  /* A field found after the blank line lies in the body and does not count as a header. */
  if (blank == NULL || field == NULL || field > blank ||
      sscanf(field, "\r\nContent-Length: %d", &check->content_length) != 1)
    return fail(problem, "its header has no Content-Length");
  const char *body = blank + 4;
  /* The body starts after the four bytes of the blank line: with length 220 and the body at offset
     100, Content-Length must be 120. */
  const gint32 body_length = length - (gint32)(body - buf);
  if (check->content_length != body_length)
    return fail(problem, "its Content-Length is not the length of the body");

  struct parse_state state;
  memset(&state, 0, sizeof state);
  state.check = check;
  state.want_id = id;
  GError *error = NULL;
  GMarkupParseContext *context = g_markup_parse_context_new(&parser, 0, &state, NULL);
  /* The end is checked after a successful parse alone, and catches elements left open. Whichever
     call fails sets error, which the message below relies on. */
  gboolean parsed = g_markup_parse_context_parse(context, body, body_length, &error) &&
                    g_markup_parse_context_end_parse(context, &error);
  g_markup_parse_context_free(context);
  if (!parsed) {
    *problem = g_strdup_printf("its body is not well-formed: %s", error->message);
    g_error_free(error);
    return -1;
  }
  /* A top-level element of another name leaves the count at 0. */
  if (state.roots != 1)
    return fail(problem, "its body is not one RecordedTourResponse");
  /* The count is 0 for a missing tour and 2 for one listed twice; both are refused. */
  if (state.found != 1)
    return fail(problem, "the tour is not listed once");
  return 0;
}
