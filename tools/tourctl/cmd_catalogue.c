/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The catalogue commands that work on slots: list, show, create, delete, get
 * and set. The file-level ones (init, check) are in cmd_catalogue_file.c. */
#include <stdio.h>
#include <string.h>

#include <recordedtour/catalogue.h>

#include "catalogue_common.h"
#include "text.h"
#include "tourctl.h"

/* A number as read, or "-" for a value that was not read. */
static char *number(const struct catalogue_slot *slot, unsigned which, gint32 value) {
  if (slot->unread & which)
    return g_strdup("-");
  return g_strdup_printf("%d", value);
}

/* A text as read, escaped, or "-" for one that was not read. */
static char *word(const char *text) {
  return text[0] ? tourctl_escape(text) : g_strdup("-");
}

/* The cells of one row of list. */
enum { COL_SLOT, COL_ID, COL_NAME, COL_STATUS, COL_CAMERA, COL_LOOPDELAY, COL_STATE, COLUMNS };

static void fill_row(char **row, int s, const struct catalogue_slot *slot, int all) {
  row[COL_SLOT] = g_strdup_printf("%d", s);
  row[COL_ID] = number(slot, CATALOGUE_ID, slot->info.id);
  row[COL_NAME] = word(slot->info.name);
  row[COL_STATUS] = word(slot->info.status);
  row[COL_CAMERA] = number(slot, CATALOGUE_CAMERA, slot->info.camera);
  row[COL_LOOPDELAY] = number(slot, CATALOGUE_LOOPDELAY, slot->info.loopdelay);
  row[COL_STATE] = all ? g_strdup(catalogue_state_name(slot->state)) : NULL;
}

/* Prints the rows, each column as wide as its widest cell and one space, and
 * at least as wide as it always was; the last column is not padded. */
static void print_table(char *rows[][COLUMNS], int n_rows, int columns) {
  static const size_t least[COLUMNS] = {5, 7, 17, 12, 7, 10, 0};
  size_t width[COLUMNS];
  for (int c = 0; c < columns; c++) {
    width[c] = least[c];
    for (int r = 0; r < n_rows; r++) {
      size_t w = tourctl_display_width(rows[r][c]) + 1;
      if (w > width[c])
        width[c] = w;
    }
  }
  for (int r = 0; r < n_rows; r++)
    for (int c = 0; c < columns; c++) {
      if (c + 1 < columns) {
        tourctl_print_padded(stdout, rows[r][c], width[c]);
      } else {
        fputs(rows[r][c], stdout);
        putchar('\n');
      }
    }
}

static int cmd_list(int argc, char **argv) {
  int all = 0;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--all") == 0)
      all = 1;
    else
      return tourctl_usage_error("list", "unexpected argument '%s'", argv[i]);
  }
  catalogue_open();
  RecordedTourInfo infos[CATALOGUE_SLOTS];
  if (catalogue_fetch_all(infos) != 0) {
    catalogue_close();
    return catalogue_failed("list the tours");
  }
  const int columns = all ? COLUMNS : COL_STATE;
  char *rows[CATALOGUE_SLOTS + 1][COLUMNS] = {
      {"SLOT", "ID", "NAME", "STATUS", "CAMERA", "LOOPDELAY", "STATE"}};
  int n_rows = 1, rc = TOURCTL_OK;
  for (int s = 0; s < CATALOGUE_SLOTS; s++) {
    struct catalogue_slot slot;
    if (infos[s].id != -1) {
      catalogue_slot_in_use(&slot, &infos[s]);
    } else if (!all) {
      continue;
    } else if (catalogue_read_slot(s, &slot) != 0) {
      /* Not in use: read the slot alone, to show what it does hold. */
      rc = TOURCTL_FAILED;
      break;
    }
    fill_row(rows[n_rows++], s, &slot, all);
  }
  catalogue_close();
  if (rc != TOURCTL_OK)
    catalogue_failed("list the tours");
  else
    print_table(rows, n_rows, columns);
  if (rc == TOURCTL_OK && n_rows == 1)
    puts("(no tours)");
  for (int r = 1; r < n_rows; r++)
    for (int c = 0; c < COLUMNS; c++)
      g_free(rows[r][c]);
  return rc;
}

static int cmd_show(int argc, char **argv) {
  if (argc != 2)
    return tourctl_usage_error("show", "expects one SLOT");
  int slot;
  if (catalogue_parse_slot(argv[1], &slot) != TOURCTL_OK)
    return TOURCTL_USAGE;
  catalogue_open();
  struct catalogue_slot read;
  int rc = catalogue_read_slot(slot, &read);
  catalogue_close();
  if (rc != 0)
    return catalogue_failed("read the slot");
  char *row[COLUMNS];
  fill_row(row, slot, &read, 1);
  printf("slot       %s\nstate      %s\nid         %s\nname       %s\n"
         "status     %s\ncamera     %s\nloopdelay  %s\n",
         row[COL_SLOT], row[COL_STATE], row[COL_ID], row[COL_NAME], row[COL_STATUS],
         row[COL_CAMERA], row[COL_LOOPDELAY]);
  for (int c = 0; c < COLUMNS; c++)
    g_free(row[c]);
  return TOURCTL_OK;
}

static int set_value(int slot, const struct catalogue_key *key,
                     const char *text, gint32 number) {
  RecordedTourParam param;
  memset(&param, 0, sizeof param);
  param.code = key->code;
  param.slot = slot;
  if (key->is_string)
    g_strlcpy(param.str_value, text, sizeof param.str_value);
  else
    param.int_value = number;
  return tour_key_file_recorded_tour_set_param(&param);
}

/* Parses VALUE for key: a whole decimal number for the integer keys, a
 * single-line text for the others, and for a name one word unless force. */
static int parse_value(const struct catalogue_key *key, const char *what,
                       const char *text, int force, gint32 *number) {
  if (key->code == RECORDED_TOUR_PARAM_NAME)
    return catalogue_check_name(what, text, force);
  if (key->is_string)
    return catalogue_check_text(what, text);
  int v;
  if (tourctl_parse_number(what, text, G_MININT32, G_MAXINT32, &v) != TOURCTL_OK)
    return TOURCTL_USAGE;
  *number = v;
  return TOURCTL_OK;
}

/* Refuses an id that another slot in use carries, unless force. */
static int check_id_free(const char *what, gint32 id, int slot, int force) {
  const int other = catalogue_slot_with_id(id, slot);
  if (other < 0 || force)
    return TOURCTL_OK;
  return tourctl_fail(TOURCTL_FAILED,
                      "cannot %s: recording id %d is in use by slot %d (--force "
                      "gives two slots the same id)",
                      what, (int)id, other);
}

/* TRUE if the catalogue reads and no slot has the empty "id" that create
 * takes. A create that gives -1 and slot -1 otherwise failed to load or to
 * save the file. */
static gboolean catalogue_is_full(void) {
  GKeyFile *file = catalogue_read_raw(NULL);
  if (file == NULL)
    return FALSE;
  gboolean full = TRUE;
  for (int s = 0; s < CATALOGUE_SLOTS && full; s++) {
    char group[32];
    snprintf(group, sizeof group, "recordedtour%d", s);
    char *id = g_key_file_get_value(file, group, "id", NULL);
    full = id == NULL || id[0] != '\0';
    g_free(id);
  }
  g_key_file_free(file);
  return full;
}

static int cmd_create(int argc, char **argv) {
  const char *id_text = NULL, *name = NULL, *camera_text = "1",
             *status = "stopped";
  int force = 0;
  for (int i = 1; i < argc;) {
    if (strcmp(argv[i], "--force") == 0) {
      force = 1;
      i++;
      continue;
    }
    int r = catalogue_take_option(argc, argv, &i, "id", &id_text);
    if (r == 0)
      r = catalogue_take_option(argc, argv, &i, "name", &name);
    if (r == 0)
      r = catalogue_take_option(argc, argv, &i, "camera", &camera_text);
    if (r == 0)
      r = catalogue_take_option(argc, argv, &i, "status", &status);
    if (r < 0)
      return TOURCTL_USAGE;
    if (r == 0)
      return tourctl_usage_error("create", "unexpected argument '%s'", argv[i]);
  }
  gint32 id = 0, camera = 0;
  if (id_text != NULL &&
      parse_value(catalogue_key_find("id"), "--id", id_text, force, &id) != TOURCTL_OK)
    return TOURCTL_USAGE;
  if (parse_value(catalogue_key_find("camera"), "--camera", camera_text, force,
                  &camera) != TOURCTL_OK)
    return TOURCTL_USAGE;
  if (name != NULL && name[0] == '\0')
    return tourctl_fail(TOURCTL_USAGE, "--name must not be empty");
  if (name != NULL && catalogue_check_name("--name", name, force) != TOURCTL_OK)
    return TOURCTL_USAGE;
  if (status[0] == '\0' || strpbrk(status, " \t\r\n") != NULL ||
      strlen(status) >= RECORDED_TOUR_STATUS_SIZE)
    return tourctl_fail(TOURCTL_USAGE, "--status '%s' is not one word of 1 to %d "
                        "characters", status, RECORDED_TOUR_STATUS_SIZE - 1);

  catalogue_open();
  /* A forced id in use: the library gives the lowest free id, then the
   * slot gets the one asked for. */
  const int forced_id = id_text != NULL && force && catalogue_slot_with_id(id, -1) >= 0;
  gint32 slot = id;
  if (tour_key_file_recorded_tour_create_recorded_tour(
          &slot, id_text != NULL && !forced_id ? -1 : 0) != 0) {
    int rc;
    if (slot == -1 && catalogue_is_full())
      rc = catalogue_failed("create a tour: no free slot");
    else if (slot == -1)
      rc = catalogue_failed("create a tour");
    else if (id_text != NULL &&
             tour_key_file_recorded_tour_check_free_recorded_tour(id) != 0)
      rc = check_id_free("create a tour", id, -1, 0);
    else if (id_text == NULL &&
             tour_key_file_recorded_tour_get_free_recorded_tour() == -1)
      rc = tourctl_fail(TOURCTL_FAILED, "cannot create a tour: no free "
                        "recording id from 0 to %d", CATALOGUE_SLOTS - 1);
    else
      rc = catalogue_failed("create a tour");
    catalogue_close();
    return rc;
  }
  if (forced_id)
    fprintf(stderr, "tourctl: warning: recording id %d is carried by another slot too\n",
            (int)id);
  RecordedTourParam param;
  memset(&param, 0, sizeof param);
  param.code = RECORDED_TOUR_PARAM_ID;
  param.slot = slot;
  if (!forced_id && tour_key_file_recorded_tour_get_param(&param) == 0)
    id = param.int_value;

  char default_name[32];
  if (name == NULL) {
    snprintf(default_name, sizeof default_name, "tour%d", id);
    name = default_name;
  }
  const char *failed = NULL;
  if (forced_id && set_value(slot, catalogue_key_find("id"), NULL, id) != 0)
    failed = "id";
  else if (set_value(slot, catalogue_key_find("name"), name, 0) != 0)
    failed = "name";
  else if (set_value(slot, catalogue_key_find("status"), status, 0) != 0)
    failed = "status";
  else if (set_value(slot, catalogue_key_find("camera"), NULL, camera) != 0)
    failed = "camera";
  catalogue_close();
  if (failed != NULL)
    return tourctl_fail(TOURCTL_FAILED,
                        "created slot %d (id %d) but cannot set its %s; "
                        "'tourctl delete %d' frees it",
                        slot, id, failed, slot);
  printf("created slot %d id %d\n", slot, id);
  return TOURCTL_OK;
}

static int cmd_delete(int argc, char **argv) {
  if (argc != 2)
    return tourctl_usage_error("delete", "expects one SLOT");
  int slot;
  if (catalogue_parse_slot(argv[1], &slot) != TOURCTL_OK)
    return TOURCTL_USAGE;
  catalogue_open();
  int rc = tour_key_file_recorded_tour_delete_recorded_tour(slot);
  catalogue_close();
  if (rc != 0)
    return catalogue_failed("delete slot %d", slot);
  printf("deleted slot %d\n", slot);
  return TOURCTL_OK;
}

/* The SLOT KEY arguments of get and set. */
static int parse_slot_key(char **argv, int *slot,
                          const struct catalogue_key **key) {
  if (catalogue_parse_slot(argv[1], slot) != TOURCTL_OK)
    return TOURCTL_USAGE;
  *key = catalogue_key_find(argv[2]);
  if (*key == NULL) {
    char *shown = tourctl_escape(argv[2]);
    tourctl_fail(TOURCTL_USAGE, "unknown key '%s' (one of name, status, id, camera, "
                 "loopdelay)", shown);
    g_free(shown);
    return TOURCTL_USAGE;
  }
  return TOURCTL_OK;
}

static int cmd_get(int argc, char **argv) {
  int slot;
  const struct catalogue_key *key;
  if (argc != 3)
    return tourctl_usage_error("get", "expects SLOT KEY");
  if (parse_slot_key(argv, &slot, &key) != TOURCTL_OK)
    return TOURCTL_USAGE;
  RecordedTourParam param;
  memset(&param, 0, sizeof param);
  param.code = key->code;
  param.slot = slot;
  catalogue_open();
  int rc = tour_key_file_recorded_tour_get_param(&param);
  catalogue_close();
  if (rc != 0)
    return catalogue_failed("get %s of slot %d: it is not set or does not read",
                            key->name, slot);
  if (key->is_string) {
    char *shown = tourctl_escape(param.str_value);
    puts(shown);
    g_free(shown);
  } else {
    printf("%d\n", param.int_value);
  }
  return TOURCTL_OK;
}

static int cmd_set(int argc, char **argv) {
  int slot, force = 0;
  const struct catalogue_key *key;
  gint32 number = 0;
  char *words[4];
  int n = 0;
  for (int i = 0; i < argc; i++) {
    if (i > 0 && strcmp(argv[i], "--force") == 0)
      force = 1;
    else if (n < 4)
      words[n++] = argv[i];
    else
      return tourctl_usage_error("set", "unexpected argument '%s'", argv[i]);
  }
  if (n != 4)
    return tourctl_usage_error("set", "expects SLOT KEY VALUE");
  if (parse_slot_key(words, &slot, &key) != TOURCTL_OK ||
      parse_value(key, key->name, words[3], force, &number) != TOURCTL_OK)
    return TOURCTL_USAGE;
  catalogue_open();
  int rc = TOURCTL_OK, written = 0;
  if (key->code == RECORDED_TOUR_PARAM_ID) {
    char what[48];
    snprintf(what, sizeof what, "set id of slot %d", slot);
    rc = check_id_free(what, number, slot, force);
    if (rc == TOURCTL_OK && force && catalogue_slot_with_id(number, slot) >= 0)
      fprintf(stderr, "tourctl: warning: recording id %d is carried by another slot too\n",
              (int)number);
  }
  if (rc == TOURCTL_OK)
    written = set_value(slot, key, words[3], number) == 0;
  catalogue_close();
  if (rc == TOURCTL_OK && !written)
    rc = catalogue_failed("set %s of slot %d", key->name, slot);
  return rc;
}

const struct tourctl_command tourctl_catalogue_commands[] = {
    {"init", "[--force]",
     "write a fresh catalogue of ten free slots (--force: even over tours)",
     catalogue_cmd_init},
    {"check", "",
     "check the catalogue: ten slot groups with their five keys, half-filled "
     "slots, shared recording ids, unknown status words",
     catalogue_cmd_check},
    {"list", "[--all]",
     "list the tours (--all: every slot, with its state)", cmd_list},
    {"show", "SLOT", "show every value of one slot (0-9) and its state",
     cmd_show},
    {"create", "[--id N] [--name NAME] [--camera N] [--status WORD] [--force]",
     "create a tour in the first free slot and print its slot and id "
     "(defaults: lowest free id, name tour<ID>, camera 1, status stopped; "
     "--force: also a name with white space or an id in use)",
     cmd_create},
    {"delete", "SLOT", "delete the tour of a slot, which becomes free",
     cmd_delete},
    {"get", "SLOT KEY",
     "print one value of a slot (KEY: name, status, id, camera, loopdelay)",
     cmd_get},
    {"set", "SLOT KEY VALUE [--force]",
     "set one value of a slot (KEY: name, status, id, camera, loopdelay; "
     "--force: also a name with white space or an id in use)",
     cmd_set},
    {NULL, NULL, NULL, NULL},
};
