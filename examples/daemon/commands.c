/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The command language (see commands.h). Every word is checked before
 * anything is done: a tour number is a recording id in plain decimal, a name
 * one word of UTF-8 text as the catalogue stores it. */
#define _POSIX_C_SOURCE 200809L

#include <string.h>

#include "commands.h"
#include "tour_daemon_socket.h"

/* A recording id: 0 to 2147483647, in decimal without sign or leading zero. */
static gboolean parse_id(const char *word, gint32 *id) {
  return tour_daemon_parse_number(word, 0, G_MAXINT32, id);
}

/* A name as the catalogue gives it back whole: 1 to 31 bytes of UTF-8, one
 * word (the CGI stores a space as a no-break space). */
static gboolean valid_name(const char *name) {
  size_t n = strlen(name);
  return n > 0 && n < RECORDED_TOUR_NAME_SIZE && strchr(name, ' ') == NULL &&
         g_utf8_validate(name, (gssize)n, NULL);
}

static void answer(char *reply, size_t size, const char *why, const char *format, gint32 a,
                   gint32 b) {
  if (why != NULL)
    g_snprintf(reply, size, "ERR %s", why);
  else
    g_snprintf(reply, size, format, (int)a, (int)b);
}

void commands_run(const char *line, char *reply, size_t size, void *session) {
  Session *s = session;
  /* At most three words: a command, a word and the rest (a name). */
  gchar **word = g_strsplit(line, " ", 3);
  guint n = g_strv_length(word);
  const char *command = n > 0 ? word[0] : "";
  gint32 id = -1, count = 0;

  if (strcmp(command, "state") == 0 && n == 1) {
    char state[64];
    session_describe(s, state, sizeof state);
    g_snprintf(reply, size, "OK %s", state);
  } else if (strcmp(command, "record") == 0 && n == 3 && strcmp(word[1], "start") == 0) {
    if (!parse_id(word[2], &id))
      answer(reply, size, "bad tour number", "", 0, 0);
    else
      answer(reply, size, session_record_start(s, id), "OK recording %d", id, 0);
  } else if (strcmp(command, "record") == 0 && n == 2 && strcmp(word[1], "stop") == 0) {
    const char *why = session_record_stop(s, &id, &count);
    answer(reply, size, why, "OK stored %d %d", id, count);
  } else if (strcmp(command, "play") == 0 && n == 2) {
    if (!parse_id(word[1], &id))
      answer(reply, size, "bad tour number", "", 0, 0);
    else {
      const char *why = session_play(s, id);
      answer(reply, size, why, "OK playing %d %d", id, s->n_points);
    }
  } else if (strcmp(command, "stop") == 0 && n == 1) {
    session_stop(s);
    g_strlcpy(reply, "OK stopped", size);
  } else if (strcmp(command, "rename") == 0 && n == 3) {
    if (!parse_id(word[1], &id))
      answer(reply, size, "bad tour number", "", 0, 0);
    else if (!valid_name(word[2]))
      answer(reply, size, "bad name", "", 0, 0);
    else
      answer(reply, size, session_rename(s, id, word[2]), "OK renamed %d", id, 0);
  } else if (strcmp(command, "delete") == 0 && n == 2) {
    if (!parse_id(word[1], &id))
      answer(reply, size, "bad tour number", "", 0, 0);
    else
      answer(reply, size, session_delete(s, id), "OK deleted %d", id, 0);
  } else {
    g_strlcpy(reply, "ERR unknown command", size);
  }
  g_strfreev(word);
}
