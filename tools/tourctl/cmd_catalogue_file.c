/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The catalogue commands that work on the file as a whole: init writes a
 * fresh one, check prints the library's findings about it. */
#include <stdio.h>
#include <string.h>

#include <recordedtour/catalogue.h>
#include <recordedtour/errors.h>

#include "catalogue_common.h"
#include "text.h"
#include "tourctl.h"

/* Appends " word" to a list kept in a GString. */
static void add_word(GString *list, const char *word) {
  g_string_append_c(list, ' ');
  g_string_append(list, word);
}

/* The refusal of init over tours, naming the slots that hold a recording id
 * as a read made after it sees them. */
static int refuse_tours(const char *path, const RecordedTourSlot *slots, gint32 read) {
  GString *list = g_string_new(NULL);
  int tours = 0;
  for (int s = 0; read == RECORDED_TOUR_OK && s < CATALOGUE_SLOTS; s++)
    if (slots[s].set & RECORDEDTOUR_KEY_BIT(RECORDED_TOUR_PARAM_ID)) {
      g_string_append_printf(list, " %d", s);
      tours++;
    }
  if (tours > 0)
    tourctl_fail(TOURCTL_FAILED, "catalogue %s holds %d tour%s (slot%s%s); use --force "
                 "to replace it", path, tours, tours == 1 ? "" : "s",
                 tours == 1 ? "" : "s", list->str);
  else
    tourctl_fail(TOURCTL_FAILED, "catalogue %s holds tours; use --force to replace it",
                 path);
  g_string_free(list, TRUE);
  return TOURCTL_FAILED;
}

int catalogue_cmd_init(int argc, char **argv) {
  int force = 0;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--force") != 0)
      return tourctl_usage_error("init", "unexpected argument '%s'", argv[i]);
    force = 1;
  }
  RecordedTourSlot slots[CATALOGUE_SLOTS];
  gint32 read = RECORDED_TOUR_ERROR_FAILED;
  catalogue_open();
  /* Without --force, the library checks for tours and writes in one locked
   * operation, so a create running meanwhile is never wiped. */
  const gint32 rc = recordedtour_catalogue_generate(force ? RECORDEDTOUR_GENERATE_REPLACE : 0);
  if (rc == RECORDED_TOUR_ERROR_HOLDS_TOURS)
    read = catalogue_read_all(slots);
  catalogue_close();
  char *path = catalogue_path(), *dir = g_path_get_dirname(path);
  int result = TOURCTL_FAILED;
  if (rc == RECORDED_TOUR_OK) {
    printf("wrote a catalogue of %d free slots to %s\n", CATALOGUE_SLOTS, path);
    result = TOURCTL_OK;
  } else if (rc == RECORDED_TOUR_ERROR_HOLDS_TOURS) {
    refuse_tours(path, slots, read);
  } else if (rc == RECORDED_TOUR_ERROR_NOT_LOADED) {
    /* It may still hold tours worth repairing by hand. */
    tourctl_fail(TOURCTL_FAILED, "catalogue %s does not load; use --force to replace it",
                 path);
  } else if (rc == RECORDED_TOUR_ERROR_WRITE_FAILED && !g_file_test(dir, G_FILE_TEST_IS_DIR)) {
    tourctl_fail(TOURCTL_FAILED, "cannot write catalogue %s: directory %s does not exist",
                 path, dir);
  } else {
    catalogue_result_failed(rc, "write catalogue %s", path);
  }
  g_free(dir);
  g_free(path);
  return result;
}

/* The findings of the library's check of the catalogue, as check prints
 * them: per slot the missing group or keys and what a half-filled slot
 * holds, then the ids shared between tours, the unknown status words and the
 * groups that are no slot. */
struct check_report {
  const RecordedTourSlot *slots;
  const RecordedTourFinding *findings;
  gint32 count;
  int broken, problems;
};

/* The finding of a kind about a key of a slot, or NULL. */
static const RecordedTourFinding *find(const struct check_report *r, gint32 kind,
                                       gint32 slot, gint32 code) {
  for (gint32 i = 0; i < r->count; i++)
    if (r->findings[i].kind == kind && r->findings[i].slot == slot &&
        (code < 0 || r->findings[i].code == code))
      return &r->findings[i];
  return NULL;
}

/* "slot 4: half-filled: set: id; empty: name status; unreadable: camera=abc":
 * the keys whose value reads, those set to white space alone, and those set
 * to a value that does not read. */
static void print_half_filled(const struct check_report *r, int s) {
  const RecordedTourSlot *slot = &r->slots[s];
  gint32 count = 0;
  const RecordedTourKey *keys = recordedtour_catalogue_keys(&count);
  GString *set = g_string_new(NULL), *empty = g_string_new(NULL),
          *unreadable = g_string_new(NULL);
  for (gint32 k = 0; k < count; k++) {
    const guint32 bit = RECORDEDTOUR_KEY_BIT(keys[k].code);
    if (slot->readable & bit) {
      add_word(set, keys[k].name);
    } else if (slot->set & bit) {
      const RecordedTourFinding *f =
          find(r, RECORDEDTOUR_FINDING_VALUE_UNREADABLE, s, keys[k].code);
      char *shown = tourctl_escape(f != NULL && f->text != NULL ? f->text : "");
      add_word(unreadable, keys[k].name);
      g_string_append_printf(unreadable, "=%s", shown);
      g_free(shown);
    } else if (slot->present & bit) {
      add_word(empty, keys[k].name);
    }
  }
  printf("slot %d: half-filled: set:%s%s%s%s%s\n", s, set->len ? set->str : " none",
         empty->len ? "; empty:" : "", empty->str, unreadable->len ? "; unreadable:" : "",
         unreadable->str);
  g_string_free(set, TRUE);
  g_string_free(empty, TRUE);
  g_string_free(unreadable, TRUE);
}

/* The lines of one slot: its missing group or keys, then what it holds when
 * it is half-filled, or else any value of it that does not read. */
static void print_slot(struct check_report *r, int s) {
  GString *missing = g_string_new(NULL);
  int keys_missing = 0;
  const int half_filled = find(r, RECORDEDTOUR_FINDING_HALF_FILLED, s, -1) != NULL;
  const int group_missing = find(r, RECORDEDTOUR_FINDING_GROUP_MISSING, s, -1) != NULL;
  if (group_missing)
    printf("slot %d: group is missing\n", s);
  for (gint32 i = 0; i < r->count; i++) {
    const RecordedTourKey *key = catalogue_key_of_code(r->findings[i].code);
    if (r->findings[i].slot == s && r->findings[i].kind == RECORDEDTOUR_FINDING_KEY_MISSING &&
        key != NULL) {
      add_word(missing, key->name);
      keys_missing++;
    }
  }
  if (keys_missing > 0)
    printf("slot %d: missing key%s:%s\n", s, keys_missing > 1 ? "s" : "", missing->str);
  if (half_filled)
    print_half_filled(r, s);
  for (gint32 i = 0; !half_filled && i < r->count; i++) {
    const RecordedTourFinding *f = &r->findings[i];
    const RecordedTourKey *key = catalogue_key_of_code(f->code);
    if (f->slot == s && f->kind == RECORDEDTOUR_FINDING_VALUE_UNREADABLE && key != NULL) {
      char *shown = tourctl_escape(f->text != NULL ? f->text : "");
      printf("slot %d: %s '%s' does not read\n", s, key->name, shown);
      g_free(shown);
    }
  }
  r->broken += group_missing || keys_missing > 0;
  g_string_free(missing, TRUE);
}

/* "slots 0 2 5: share recording id 7", from the library's one finding per
 * pair: each group is named once, by its lowest slot. */
static void print_shared_ids(struct check_report *r) {
  GString *others[CATALOGUE_SLOTS] = {NULL};
  int grouped[CATALOGUE_SLOTS] = {0};
  for (gint32 i = 0; i < r->count; i++) {
    const RecordedTourFinding *f = &r->findings[i];
    if (f->kind != RECORDEDTOUR_FINDING_SHARED_ID || f->slot < 0 ||
        f->slot >= CATALOGUE_SLOTS || f->other_slot < 0 || f->other_slot >= CATALOGUE_SLOTS ||
        grouped[f->slot])
      continue;
    if (others[f->slot] == NULL)
      others[f->slot] = g_string_new(NULL);
    if (!grouped[f->other_slot])
      g_string_append_printf(others[f->slot], " %d", (int)f->other_slot);
    grouped[f->other_slot] = 1;
  }
  for (int s = 0; s < CATALOGUE_SLOTS; s++) {
    if (others[s] == NULL)
      continue;
    printf("slots %d%s: share recording id %d\n", s, others[s]->str, (int)r->slots[s].info.id);
    r->problems++;
    g_string_free(others[s], TRUE);
  }
}

static void print_findings(struct check_report *r) {
  for (int s = 0; s < CATALOGUE_SLOTS; s++)
    print_slot(r, s);
  print_shared_ids(r);
  for (gint32 i = 0; i < r->count; i++) {
    const RecordedTourFinding *f = &r->findings[i];
    char *shown = tourctl_escape(f->text != NULL ? f->text : "");
    if (f->kind == RECORDEDTOUR_FINDING_UNKNOWN_STATUS) {
      printf("slot %d: status '%s' is none of " CATALOGUE_STATUS_LIST "\n", (int)f->slot,
             shown);
      r->problems++;
    }
    g_free(shown);
  }
  /* Harmless to the library, but a sign of a hand edit or of a value set on
   * a slot that does not exist. */
  for (gint32 i = 0; i < r->count; i++)
    if (r->findings[i].kind == RECORDEDTOUR_FINDING_EXTRA_GROUP) {
      char *shown = tourctl_escape(r->findings[i].text ? r->findings[i].text : "");
      printf("note: group [%s] is not one of the %d slots\n", shown, CATALOGUE_SLOTS);
      g_free(shown);
    }
}

int catalogue_cmd_check(int argc, char **argv) {
  if (argc != 1)
    return tourctl_usage_error("check", "unexpected argument '%s'", argv[1]);
  RecordedTourSlot slots[CATALOGUE_SLOTS];
  RecordedTourFinding *findings = NULL;
  gint32 count = 0;
  catalogue_open();
  const gint32 rc = recordedtour_catalogue_check(slots, &findings, &count);
  catalogue_close();
  if (rc != RECORDED_TOUR_OK)
    return catalogue_result_failed(rc, "check the catalogue");
  char *path = catalogue_path();
  printf("catalogue %s\n", path);
  g_free(path);
  struct check_report report = {slots, findings, count, 0, 0};
  print_findings(&report);
  int in_use = 0, free_slots = 0, half_filled = 0;
  for (int s = 0; s < CATALOGUE_SLOTS; s++) {
    in_use += slots[s].state == RECORDEDTOUR_SLOT_IN_USE;
    free_slots += slots[s].state == RECORDEDTOUR_SLOT_FREE;
    half_filled += slots[s].state == RECORDEDTOUR_SLOT_HALF_FILLED;
  }
  recordedtour_catalogue_findings_free(findings, count);
  printf("%d in use, %d free, %d half-filled; %d slot%s with missing groups "
         "or keys; %d problem%s with ids or statuses\n",
         in_use, free_slots, half_filled, report.broken, report.broken == 1 ? "" : "s",
         report.problems, report.problems == 1 ? "" : "s");
  return report.broken > 0 || report.problems > 0 ? TOURCTL_FAILED : TOURCTL_OK;
}
