/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The catalogue commands that work on the file as a whole: init writes a
 * fresh one, check tells whether it has the shape the library expects. */
#include <stdio.h>
#include <string.h>

#include <recordedtour/catalogue.h>

#include "catalogue_common.h"
#include "text.h"
#include "tourctl.h"
#include "tourctl_paths.h"

/* Appends " word" to a list kept in a GString. */
static void add_word(GString *list, const char *word) {
  g_string_append_c(list, ' ');
  g_string_append(list, word);
}

/* The slots 0 to 9 whose "id" holds something: tours, made or half-made. */
static int slots_holding_tours(GKeyFile *file, GString *slots) {
  int count = 0;
  for (int s = 0; s < CATALOGUE_SLOTS; s++) {
    char group[32];
    snprintf(group, sizeof group, "recordedtour%d", s);
    char *id = g_key_file_get_value(file, group, "id", NULL);
    if (id != NULL && id[0] != '\0') {
      char number[16];
      snprintf(number, sizeof number, "%d", s);
      add_word(slots, number);
      count++;
    }
    g_free(id);
  }
  return count;
}

int catalogue_cmd_init(int argc, char **argv) {
  int force = 0;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--force") != 0)
      return tourctl_usage_error("init", "unexpected argument '%s'", argv[i]);
    force = 1;
  }
  char *path = catalogue_path();
  int rc = TOURCTL_OK;
  GError *error = NULL;
  GKeyFile *old = catalogue_read_raw(&error);
  if (old != NULL) {
    GString *slots = g_string_new(NULL);
    int tours = slots_holding_tours(old, slots);
    if (tours > 0 && !force)
      rc = tourctl_fail(TOURCTL_FAILED, "catalogue %s holds %d tour%s (slot%s%s); "
                        "use --force to replace it", path, tours,
                        tours == 1 ? "" : "s", tours == 1 ? "" : "s",
                        slots->str);
    g_string_free(slots, TRUE);
    g_key_file_free(old);
  } else {
    /* A file that exists but does not load may still hold tours worth
     * repairing by hand. */
    if (!g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT) && !force)
      rc = tourctl_fail(TOURCTL_FAILED, "catalogue %s does not load (%s); use "
                        "--force to replace it", path, error->message);
    g_error_free(error);
  }
  if (rc == TOURCTL_OK) {
    catalogue_open();
    gboolean written = tour_key_file_generate_new_key_file(
        "recordedtour", CATALOGUE_SLOTS, catalogue_keys);
    catalogue_close();
    if (!written && !g_file_test(tourctl_etc_dir(), G_FILE_TEST_IS_DIR))
      rc = tourctl_fail(TOURCTL_FAILED, "cannot write catalogue %s: directory "
                        "%s does not exist", path, tourctl_etc_dir());
    else if (!written)
      rc = tourctl_fail(TOURCTL_FAILED, "cannot write catalogue %s", path);
    else
      printf("wrote a catalogue of %d free slots to %s\n", CATALOGUE_SLOTS,
             path);
  }
  g_free(path);
  return rc;
}

/* Whether a present value reads as the library reads it: a number for the
 * integer keys, a word for the text keys. */
static int value_reads(const char *key, const char *value) {
  int number;
  char first[2];
  const struct catalogue_key *k = catalogue_key_find(key);
  if (k->is_string)
    return sscanf(value, "%1s", first) == 1;
  return sscanf(value, "%d", &number) == 1;
}

struct check_counts {
  int in_use, free, half_filled, broken, problems;
};

/* Slots in use that carry the same recording id: the library finds a tour
 * by its id only when exactly one slot carries it. */
static void check_shared_ids(const RecordedTourInfo *infos, struct check_counts *counts) {
  int reported[CATALOGUE_SLOTS] = {0};
  for (int s = 0; s < CATALOGUE_SLOTS; s++) {
    if (infos[s].id == -1 || reported[s])
      continue;
    GString *slots = g_string_new(NULL);
    for (int t = s + 1; t < CATALOGUE_SLOTS; t++)
      if (infos[t].id != -1 && infos[t].id == infos[s].id) {
        g_string_append_printf(slots, " %d", t);
        reported[t] = 1;
      }
    if (slots->len > 0) {
      printf("slots %d%s: share recording id %d\n", s, slots->str, (int)infos[s].id);
      counts->problems++;
    }
    g_string_free(slots, TRUE);
  }
}

/* Status words that no program of the camera writes or understands. */
static void check_status_words(const RecordedTourInfo *infos, struct check_counts *counts) {
  static const char *const known[] = {"stopped", "playing", "recording"};
  for (int s = 0; s < CATALOGUE_SLOTS; s++) {
    if (infos[s].id == -1)
      continue;
    int ok = 0;
    for (size_t k = 0; k < G_N_ELEMENTS(known); k++)
      ok |= strcmp(infos[s].status, known[k]) == 0;
    if (!ok) {
      char *shown = tourctl_escape(infos[s].status);
      printf("slot %d: status '%s' is none of stopped, playing, recording\n", s, shown);
      g_free(shown);
      counts->problems++;
    }
  }
}

/* Reports one slot group; in_use is the library's own verdict. */
static void check_slot(GKeyFile *file, int slot, int in_use,
                       struct check_counts *counts) {
  char group[32];
  snprintf(group, sizeof group, "recordedtour%d", slot);
  if (!g_key_file_has_group(file, group)) {
    printf("slot %d: group [%s] is missing\n", slot, group);
    counts->broken++;
    return;
  }
  GString *missing = g_string_new(NULL), *set = g_string_new(NULL),
          *empty = g_string_new(NULL), *unreadable = g_string_new(NULL);
  for (const char *const *key = catalogue_keys; *key; key++) {
    char *value = g_key_file_get_value(file, group, *key, NULL);
    if (value == NULL) {
      add_word(missing, *key);
    } else if (!value_reads(*key, value)) {
      if (strspn(value, " \t\f\v") == strlen(value)) {
        add_word(empty, *key);
      } else {
        char *shown = tourctl_escape(value);
        add_word(unreadable, *key);
        g_string_append_printf(unreadable, "=%s", shown);
        g_free(shown);
      }
    } else {
      add_word(set, *key);
    }
    g_free(value);
  }
  if (missing->len > 0) {
    printf("slot %d: missing key%s:%s\n", slot,
           strchr(missing->str + 1, ' ') ? "s" : "", missing->str);
    counts->broken++;
  }
  if (in_use) {
    counts->in_use++;
  } else if (set->len > 0 || unreadable->len > 0) {
    printf("slot %d: half-filled: set:%s%s%s%s%s\n", slot,
           set->len ? set->str : " none", empty->len ? "; empty:" : "",
           empty->str, unreadable->len ? "; unreadable:" : "",
           unreadable->str);
    counts->half_filled++;
  } else {
    counts->free++;
  }
  g_string_free(missing, TRUE);
  g_string_free(set, TRUE);
  g_string_free(empty, TRUE);
  g_string_free(unreadable, TRUE);
}

/* Groups that are none of the ten slots: harmless to the library, but a sign
 * of a hand edit or of a value set on a slot that does not exist. */
static void note_extra_groups(GKeyFile *file) {
  gchar **groups = g_key_file_get_groups(file, NULL);
  for (gchar **g = groups; *g; g++) {
    int slot = -1;
    char rest;
    if (sscanf(*g, "recordedtour%d%c", &slot, &rest) == 1 && slot >= 0 &&
        slot < CATALOGUE_SLOTS) {
      char canonical[32];
      snprintf(canonical, sizeof canonical, "recordedtour%d", slot);
      if (strcmp(canonical, *g) == 0)
        continue;
    }
    char *shown = tourctl_escape(*g);
    printf("note: group [%s] is not one of the %d slots\n", shown, CATALOGUE_SLOTS);
    g_free(shown);
  }
  g_strfreev(groups);
}

int catalogue_cmd_check(int argc, char **argv) {
  if (argc != 1)
    return tourctl_usage_error("check", "unexpected argument '%s'", argv[1]);
  catalogue_open();
  RecordedTourInfo infos[CATALOGUE_SLOTS];
  int loaded = tour_key_file_valid() && catalogue_fetch_all(infos) == 0;
  catalogue_close();
  GError *error = NULL;
  GKeyFile *file = catalogue_read_raw(&error);
  if (file != NULL && !loaded) {
    /* Replaced between the library's load and ours: report what it saw. */
    g_key_file_free(file);
    file = NULL;
  }
  if (file == NULL) {
    char *path = catalogue_path();
    int rc = tourctl_fail(TOURCTL_FAILED, "catalogue %s does not load: %s",
                          path, error ? error->message : "unknown error");
    g_free(path);
    if (error)
      g_error_free(error);
    return rc;
  }
  char *path = catalogue_path();
  printf("catalogue %s\n", path);
  g_free(path);
  struct check_counts counts = {0, 0, 0, 0, 0};
  for (int s = 0; s < CATALOGUE_SLOTS; s++)
    check_slot(file, s, infos[s].id != -1, &counts);
  check_shared_ids(infos, &counts);
  check_status_words(infos, &counts);
  note_extra_groups(file);
  g_key_file_free(file);
  printf("%d in use, %d free, %d half-filled; %d slot%s with missing groups "
         "or keys; %d problem%s with ids or statuses\n",
         counts.in_use, counts.free, counts.half_filled, counts.broken,
         counts.broken == 1 ? "" : "s", counts.problems, counts.problems == 1 ? "" : "s");
  return counts.broken > 0 || counts.problems > 0 ? TOURCTL_FAILED : TOURCTL_OK;
}
