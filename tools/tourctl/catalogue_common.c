/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

#include "catalogue_common.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <recordedtour/errors.h>

#include "text.h"
#include "tourctl.h"

/* Turns the words typed for a catalogue command into checked values, and the library's slots and
   results into text for the terminal. The argument checks print their own error and return a
   status, so a command only has to stop and pass it on. Keys are looked up in the library's table
   on each call and nothing is cached here. A command reads between catalogue_open and
   catalogue_close, and can format the slots after closing because they lie in its own array. */
const char *const catalogue_status_words[] = {
    RECORDEDTOUR_STATUS_STOPPED, RECORDEDTOUR_STATUS_PLAYING,
    RECORDEDTOUR_STATUS_RECORDING, NULL};

gboolean catalogue_is_status_word(const char *word) {
  for (const char *const *w = catalogue_status_words; *w; w++)
    if (strcmp(*w, word) == 0)
      return TRUE;
  return FALSE;
}

const RecordedTourKey *catalogue_key_find(const char *name) {
  return recordedtour_catalogue_key_by_name(name);
}

/* The result points into the library's table, so it is not freed. column_keys compares this
   address with the table's entries to avoid listing the id twice. */
const RecordedTourKey *catalogue_key_of_code(gint32 code) {
  gint32 count = 0;
  const RecordedTourKey *keys = recordedtour_catalogue_keys(&count);
  for (gint32 k = 0; k < count; k++)
    if (keys[k].code == code)
      return &keys[k];
  return NULL;
}

char *catalogue_key_names(const char *separator) {
  gint32 count = 0;
  const RecordedTourKey *keys = recordedtour_catalogue_keys(&count);
  GString *names = g_string_new(NULL);
  /* The separator goes before every name but the first; an empty table gives an empty string, not
     NULL. */
  for (gint32 k = 0; k < count; k++)
    g_string_append_printf(names, "%s%s", k ? separator : "", keys[k].name);
  return g_string_free(names, FALSE);
}

/* Commands index their slot array with the parsed number and no further test, so this range check
   is what keeps them within it. */
int catalogue_parse_slot(const char *text, int *slot) {
  return tourctl_parse_number("slot", text, 0, CATALOGUE_SLOTS - 1, slot);
}

int catalogue_check_text(const char *what, const char *value) {
  /* The limit counts bytes and leaves room for the final NUL: 255 pass, 256 are refused. Without
     it, g_strlcpy in set_value would cut a long text silently. */
  if (strlen(value) >= RECORDED_TOUR_PARAM_STR_SIZE)
    return tourctl_fail(TOURCTL_USAGE, "%s is longer than %d bytes", what,
                        RECORDED_TOUR_PARAM_STR_SIZE - 1);
  if (strpbrk(value, "\r\n") != NULL)
    return tourctl_fail(TOURCTL_USAGE, "%s must not contain a line break",
                        what);
  return TOURCTL_OK;
}

int catalogue_check_name(const char *what, const char *name, int force) {
  if (catalogue_check_text(what, name) != TOURCTL_OK)
    return TOURCTL_USAGE;
  /* Line breaks are not in this set because catalogue_check_text has already refused them, which
     force does not lift. */
  if (strpbrk(name, " \t\f\v") == NULL)
    return TOURCTL_OK;
  /* The suggestion: the words joined with '_'. */
  char *joined = g_strdup(name);
  /* Each character is replaced singly, in place, hence the copy: "a b" becomes "a_b", and two
     spaces give two underscores. */
  g_strdelimit(joined, " \t\f\v", '_');
  char *shown = tourctl_escape(name), *suggested = tourctl_escape(joined);
  int rc = TOURCTL_OK;
  if (!force)
    rc = tourctl_fail(TOURCTL_USAGE,
                      "%s '%s' contains white space, and readers of the catalogue "
                      "see a name only up to its first white space; use a name "
                      "without it, such as '%s' (or --force to store it anyway)",
                      what, shown, suggested);
  else
    fprintf(stderr, "tourctl: warning: %s '%s' contains white space: it is stored "
            "whole, but readers of the catalogue will see only its first word\n",
            what, shown);
  g_free(joined);
  g_free(shown);
  g_free(suggested);
  return rc;
}

/* The name comes without its dashes. On 1, *value points into argv; on 0 or -1, *i and *value stay
   as they were. parse_create's loop relies on *i moving here, as it has no step of its own. */
int catalogue_take_option(int argc, char **argv, int *i, const char *name,
                          const char **value) {
  const char *arg = argv[*i];
  size_t n = strlen(name);
  if (strncmp(arg, "--", 2) != 0 || strncmp(arg + 2, name, n) != 0)
    return 0;
  /* For "--id=5", n is 2, so arg[4] is '=' and the value starts at arg + 5. "--id=" gives an empty
     value, not a missing one. */
  if (arg[2 + n] == '=') {
    *value = arg + 3 + n;
    *i += 1;
    return 1;
  }
  /* A longer word with the same start, such as "--idx" for "id", is not this option. */
  if (arg[2 + n] != '\0')
    return 0;
  if (*i + 1 >= argc) {
    tourctl_fail(TOURCTL_USAGE, "option --%s needs a value", name);
    return -1;
  }
  *value = argv[*i + 1];
  *i += 2;
  return 1;
}

char *catalogue_path(void) { return recordedtour_path(RECORDEDTOUR_PATH_CATALOGUE); }

void catalogue_open(void) { tour_key_file_init(); }

void catalogue_close(void) { tour_key_file_finalize(); }

int catalogue_failed(const char *what_format, ...) {
  va_list ap;
  va_start(ap, what_format);
  char *what = g_strdup_vprintf(what_format, ap);
  va_end(ap);
  tourctl_fail(TOURCTL_FAILED, "cannot %s", what);
  g_free(what);
  return TOURCTL_FAILED;
}

/* Success is not singled out, so callers test for RECORDED_TOUR_OK first. */
int catalogue_result_failed(gint32 result, const char *what_format, ...) {
  va_list ap;
  va_start(ap, what_format);
  char *what = g_strdup_vprintf(what_format, ap);
  va_end(ap);
  if (result == RECORDED_TOUR_ERROR_NOT_LOADED) {
    char *path = catalogue_path();
    tourctl_fail(TOURCTL_FAILED, "cannot %s: catalogue %s does not load", what, path);
    g_free(path);
  } else if (result == RECORDED_TOUR_ERROR_WRITE_FAILED ||
             result == RECORDED_TOUR_ERROR_FAILED) {
    tourctl_fail(TOURCTL_FAILED, "cannot %s", what);
  } else {
    tourctl_fail(TOURCTL_FAILED, "cannot %s: %s", what, recordedtour_result_text(result));
  }
  g_free(what);
  return TOURCTL_FAILED;
}

gint32 catalogue_read_all(RecordedTourSlot slots[CATALOGUE_SLOTS]) {
  return recordedtour_catalogue_read_slots(slots, CATALOGUE_SLOTS);
}

const char *catalogue_state_name(gint32 state) {
  switch (state) {
  case RECORDEDTOUR_SLOT_IN_USE:
    return "in use";
  case RECORDEDTOUR_SLOT_FREE:
    return "free";
  case RECORDEDTOUR_SLOT_HALF_FILLED:
    return "half-filled";
  case RECORDEDTOUR_SLOT_MISSING:
    return "missing";
  }
  return "?";
}

/* The field of the public record that holds a key's value. */
static const char *text_field(const RecordedTourInfo *info, gint32 code) {
  switch (code) {
  case RECORDED_TOUR_PARAM_NAME:
    return info->name;
  case RECORDED_TOUR_PARAM_STATUS:
    return info->status;
  }
  return NULL;
}

/* A new number key needs a case here, or it is shown as 0. */
static gint32 number_field(const RecordedTourInfo *info, gint32 code) {
  switch (code) {
  case RECORDED_TOUR_PARAM_ID:
    return info->id;
  case RECORDED_TOUR_PARAM_CAMERA:
    return info->camera;
  case RECORDED_TOUR_PARAM_LOOPDELAY:
    return info->loopdelay;
  }
  return 0;
}

char *catalogue_slot_value(const RecordedTourSlot *slot, const RecordedTourKey *key) {
  /* Tested first so that an unreadable number shows as "-" and not as a real-looking value. Every
     path returns a fresh string, so callers can free each cell alike. */
  if (!(slot->readable & RECORDEDTOUR_KEY_BIT(key->code)))
    return g_strdup("-");
  if (key->type == RECORDEDTOUR_VALUE_NUMBER)
    return g_strdup_printf("%d", (int)number_field(&slot->info, key->code));
  const char *text = text_field(&slot->info, key->code);
  return text != NULL ? tourctl_escape(text) : g_strdup("?");
}
