/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

#include "catalogue_common.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "text.h"
#include "tourctl.h"
#include "tourctl_paths.h"

const char *const catalogue_keys[] = {"name", "status", "id", "camera",
                                      "loopdelay", NULL};

static const struct catalogue_key key_table[] = {
    {"name", RECORDED_TOUR_PARAM_NAME, 1},
    {"status", RECORDED_TOUR_PARAM_STATUS, 1},
    {"id", RECORDED_TOUR_PARAM_ID, 0},
    {"camera", RECORDED_TOUR_PARAM_CAMERA, 0},
    {"loopdelay", RECORDED_TOUR_PARAM_LOOPDELAY, 0},
};

const struct catalogue_key *catalogue_key_find(const char *name) {
  for (size_t i = 0; i < G_N_ELEMENTS(key_table); i++)
    if (strcmp(key_table[i].name, name) == 0)
      return &key_table[i];
  return NULL;
}

int catalogue_parse_slot(const char *text, int *slot) {
  return tourctl_parse_number("slot", text, 0, CATALOGUE_SLOTS - 1, slot);
}

int catalogue_check_text(const char *what, const char *value) {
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
  if (strpbrk(name, " \t\f\v") == NULL)
    return TOURCTL_OK;
  /* The suggestion: the words joined with '_'. */
  char *joined = g_strdup(name);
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

int catalogue_slot_with_id(gint32 id, int except) {
  RecordedTourInfo infos[CATALOGUE_SLOTS];
  if (catalogue_fetch_all(infos) != 0)
    return -1;
  for (int s = 0; s < CATALOGUE_SLOTS; s++)
    if (s != except && infos[s].id != -1 && infos[s].id == id)
      return s;
  return -1;
}

int catalogue_take_option(int argc, char **argv, int *i, const char *name,
                          const char **value) {
  const char *arg = argv[*i];
  size_t n = strlen(name);
  if (strncmp(arg, "--", 2) != 0 || strncmp(arg + 2, name, n) != 0)
    return 0;
  if (arg[2 + n] == '=') {
    *value = arg + 3 + n;
    *i += 1;
    return 1;
  }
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

char *catalogue_path(void) {
  return g_build_filename(tourctl_etc_dir(), "recordedtour.conf", NULL);
}

GKeyFile *catalogue_read_raw(GError **error) {
  char *path = catalogue_path();
  GKeyFile *file = g_key_file_new();
  if (!g_key_file_load_from_file(file, path, G_KEY_FILE_KEEP_COMMENTS, error)) {
    g_key_file_free(file);
    file = NULL;
  }
  g_free(path);
  return file;
}

void catalogue_open(void) { tour_key_file_init(); }

void catalogue_close(void) { tour_key_file_finalize(); }

int catalogue_failed(const char *what_format, ...) {
  va_list ap;
  va_start(ap, what_format);
  char *what = g_strdup_vprintf(what_format, ap);
  va_end(ap);
  GError *error = NULL;
  GKeyFile *file = catalogue_read_raw(&error);
  if (file != NULL) {
    g_key_file_free(file);
    tourctl_fail(TOURCTL_FAILED, "cannot %s", what);
  } else {
    char *path = catalogue_path();
    tourctl_fail(TOURCTL_FAILED, "cannot %s: catalogue %s: %s", what, path,
                 error->message);
    g_free(path);
    g_error_free(error);
  }
  g_free(what);
  return TOURCTL_FAILED;
}

void catalogue_info_clear(RecordedTourInfo *info) {
  memset(info, 0, sizeof *info);
  info->id = info->camera = info->loopdelay = CATALOGUE_UNSET;
}

int catalogue_fetch_all(RecordedTourInfo *infos) {
  /* A slot without a group is left as it was: at -1, as the searches have it. */
  for (int s = 0; s < CATALOGUE_SLOTS; s++) {
    catalogue_info_clear(&infos[s]);
    infos[s].id = -1;
  }
  return tour_key_file_recorded_tour_fetch_all_recorded_tours(infos,
                                                              CATALOGUE_SLOTS);
}

void catalogue_slot_in_use(struct catalogue_slot *slot, const RecordedTourInfo *info) {
  slot->info = *info;
  slot->unread = 0;
  slot->state = SLOT_IN_USE;
}

/* Whether an integer value that holds the sentinel was read all the same: a
 * stored -2147483648. */
static int sentinel_reads(int slot, RecordedTourParamCode code) {
  RecordedTourParam param;
  memset(&param, 0, sizeof param);
  param.code = code;
  param.slot = slot;
  return tour_key_file_recorded_tour_get_param(&param) == 0 &&
         param.int_value == CATALOGUE_UNSET;
}

int catalogue_read_slot(int slot, struct catalogue_slot *out) {
  RecordedTourInfo *info = &out->info;
  catalogue_info_clear(info);
  int rc = tour_key_file_recorded_tour_fetch_recorded_tour(slot, info);
  out->unread = 0;
  if (info->id == CATALOGUE_UNSET && !sentinel_reads(slot, RECORDED_TOUR_PARAM_ID))
    out->unread |= CATALOGUE_ID;
  if (info->camera == CATALOGUE_UNSET &&
      !sentinel_reads(slot, RECORDED_TOUR_PARAM_CAMERA))
    out->unread |= CATALOGUE_CAMERA;
  if (info->loopdelay == CATALOGUE_UNSET &&
      !sentinel_reads(slot, RECORDED_TOUR_PARAM_LOOPDELAY))
    out->unread |= CATALOGUE_LOOPDELAY;
  const unsigned all = CATALOGUE_ID | CATALOGUE_CAMERA | CATALOGUE_LOOPDELAY;
  int any = info->name[0] != '\0' || info->status[0] != '\0' || out->unread != all;
  if (rc == 0 && !(out->unread & CATALOGUE_ID) && info->id != -1)
    out->state = SLOT_IN_USE;
  else if (any)
    out->state = SLOT_HALF_FILLED;
  else if (rc == 0)
    out->state = SLOT_MISSING;
  else
    out->state = SLOT_FREE;
  /* A free slot and an unloadable catalogue both give -1 with nothing read;
   * only the raw load tells them apart. */
  if (out->state == SLOT_FREE) {
    GKeyFile *file = catalogue_read_raw(NULL);
    if (file == NULL)
      return -1;
    g_key_file_free(file);
  }
  return 0;
}

const char *catalogue_state_name(enum catalogue_slot_state state) {
  switch (state) {
  case SLOT_IN_USE:
    return "in use";
  case SLOT_FREE:
    return "free";
  case SLOT_HALF_FILLED:
    return "half-filled";
  case SLOT_MISSING:
    return "missing";
  }
  return "?";
}
