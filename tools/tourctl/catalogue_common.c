/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

#include "catalogue_common.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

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
  if (tourctl_parse_int(text, slot) != 0 || *slot < 0 ||
      *slot >= CATALOGUE_SLOTS)
    return tourctl_fail(TOURCTL_USAGE, "slot '%s' is not a number from 0 to %d",
                        text, CATALOGUE_SLOTS - 1);
  return TOURCTL_OK;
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

int catalogue_read_slot(int slot, RecordedTourInfo *info,
                        enum catalogue_slot_state *state) {
  catalogue_info_clear(info);
  int rc = tour_key_file_recorded_tour_fetch_recorded_tour(slot, info);
  int any = info->name[0] != '\0' || info->status[0] != '\0' ||
            info->id != CATALOGUE_UNSET || info->camera != CATALOGUE_UNSET ||
            info->loopdelay != CATALOGUE_UNSET;
  if (rc == 0 && info->id != CATALOGUE_UNSET && info->id != -1)
    *state = SLOT_IN_USE;
  else if (any)
    *state = SLOT_HALF_FILLED;
  else if (rc == 0)
    *state = SLOT_MISSING;
  else
    *state = SLOT_FREE;
  /* A free slot and an unloadable catalogue both give -1 with nothing read;
   * only the raw load tells them apart. */
  if (*state == SLOT_FREE) {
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
