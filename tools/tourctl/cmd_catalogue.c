/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The catalogue commands that work on slots: list, show, create, delete, get
 * and set. The file-level ones (init, check) are in cmd_catalogue_file.c.
 * The keys, their types and the state of each slot are the library's: list
 * and show print whatever keys its table holds. */
#include <stdio.h>
#include <string.h>

#include <recordedtour/catalogue.h>
#include <recordedtour/errors.h>

#include "catalogue_common.h"
#include "text.h"
#include "tourctl.h"

/* The columns of list: the slot, the recording id, every other key in the
 * library's order, and with --all the state. */
#define MAX_COLUMNS 16

/* How wide the column of a key has always been; a new key gets its name's. */
static size_t least_width(const RecordedTourKey *key) {
  switch (key->code) {
  case RECORDED_TOUR_PARAM_ID:
  case RECORDED_TOUR_PARAM_CAMERA:
    return 7;
  case RECORDED_TOUR_PARAM_NAME:
    return RECORDED_TOUR_NAME_SIZE / 2 + 1;
  case RECORDED_TOUR_PARAM_STATUS:
    return RECORDED_TOUR_STATUS_SIZE;
  }
  return strlen(key->name) + 1;
}

/* The keys in the order of the columns; their number. */
static int column_keys(const RecordedTourKey **out) {
  gint32 count = 0;
  const RecordedTourKey *keys = recordedtour_catalogue_keys(&count);
  const RecordedTourKey *id = catalogue_key_of_code(RECORDED_TOUR_PARAM_ID);
  int n = 0;
  if (id != NULL)
    out[n++] = id;
  for (gint32 k = 0; k < count && n < MAX_COLUMNS - 2; k++)
    if (&keys[k] != id)
      out[n++] = &keys[k];
  return n;
}

/* The cells of a row: the slot, the value of each key and the state; for
 * slot NULL the headers, the keys' names in capitals. Newly allocated. */
static void fill_row(char **row, const RecordedTourKey *const *keys, int n, int s,
                     const RecordedTourSlot *slot) {
  row[0] = slot != NULL ? g_strdup_printf("%d", s) : g_strdup("SLOT");
  for (int i = 0; i < n; i++)
    row[i + 1] = slot != NULL ? catalogue_slot_value(slot, keys[i])
                              : g_ascii_strup(keys[i]->name, -1);
  row[n + 1] = g_strdup(slot != NULL ? catalogue_state_name(slot->state) : "STATE");
}

/* Prints the rows, each column as wide as its widest cell and one space, and
 * at least as wide as it always was; the last column is not padded. */
static void print_table(char *rows[][MAX_COLUMNS], int n_rows, int columns,
                        const RecordedTourKey *const *keys, int n) {
  size_t width[MAX_COLUMNS];
  for (int i = 0; i < columns; i++) {
    width[i] = i == 0 ? 5 : i <= n ? least_width(keys[i - 1]) : 0;
    for (int r = 0; r < n_rows; r++) {
      size_t w = tourctl_display_width(rows[r][i]) + 1;
      if (w > width[i])
        width[i] = w;
    }
  }
  for (int r = 0; r < n_rows; r++)
    for (int i = 0; i < columns; i++) {
      if (i + 1 < columns) {
        tourctl_print_padded(stdout, rows[r][i], width[i]);
      } else {
        fputs(rows[r][i], stdout);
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
  RecordedTourSlot slots[CATALOGUE_SLOTS];
  catalogue_open();
  gint32 rc = catalogue_read_all(slots);
  catalogue_close();
  if (rc != RECORDED_TOUR_OK)
    return catalogue_result_failed(rc, "list the tours");
  const RecordedTourKey *keys[MAX_COLUMNS];
  const int n = column_keys(keys);
  char *rows[CATALOGUE_SLOTS + 1][MAX_COLUMNS];
  fill_row(rows[0], keys, n, 0, NULL);
  int n_rows = 1;
  for (int s = 0; s < CATALOGUE_SLOTS; s++)
    if (all || slots[s].state == RECORDEDTOUR_SLOT_IN_USE)
      fill_row(rows[n_rows++], keys, n, s, &slots[s]);
  print_table(rows, n_rows, all ? n + 2 : n + 1, keys, n);
  if (n_rows == 1)
    puts("(no tours)");
  for (int r = 0; r < n_rows; r++)
    for (int i = 0; i < n + 2; i++)
      g_free(rows[r][i]);
  return TOURCTL_OK;
}

/* The one SLOT argument of show and delete. */
static int one_slot_argument(const char *command, int argc, char **argv, int *slot) {
  if (argc != 2)
    return tourctl_usage_error(command, "expects one SLOT");
  return catalogue_parse_slot(argv[1], slot);
}

static int cmd_show(int argc, char **argv) {
  int slot;
  if (one_slot_argument("show", argc, argv, &slot) != TOURCTL_OK)
    return TOURCTL_USAGE;
  RecordedTourSlot slots[CATALOGUE_SLOTS];
  catalogue_open();
  gint32 rc = catalogue_read_all(slots);
  catalogue_close();
  if (rc != RECORDED_TOUR_OK)
    return catalogue_result_failed(rc, "read the slot");
  const RecordedTourKey *keys[MAX_COLUMNS];
  const int n = column_keys(keys);
  char *row[MAX_COLUMNS];
  fill_row(row, keys, n, slot, &slots[slot]);
  /* The slot and its state first, then the keys as list orders them. */
  printf("%-11s%s\n%-11s%s\n", "slot", row[0], "state", row[n + 1]);
  for (int i = 0; i < n; i++)
    printf("%-11s%s\n", keys[i]->name, row[i + 1]);
  for (int i = 0; i < n + 2; i++)
    g_free(row[i]);
  return TOURCTL_OK;
}

/* Parses VALUE for key: a whole decimal number for the number keys, a
 * single-line text for the others, and for a name one word unless force. */
static int parse_value(const RecordedTourKey *key, const char *what,
                       const char *text, int force, gint32 *number) {
  if (key->code == RECORDED_TOUR_PARAM_NAME)
    return catalogue_check_name(what, text, force);
  if (key->type != RECORDEDTOUR_VALUE_NUMBER)
    return catalogue_check_text(what, text);
  int v;
  if (tourctl_parse_number(what, text, G_MININT32, G_MAXINT32, &v) != TOURCTL_OK)
    return TOURCTL_USAGE;
  *number = v;
  return TOURCTL_OK;
}

static int set_value(int slot, const RecordedTourKey *key, const char *text,
                     gint32 number) {
  RecordedTourParam param;
  memset(&param, 0, sizeof param);
  param.code = (RecordedTourParamCode)key->code;
  param.slot = slot;
  if (key->type != RECORDEDTOUR_VALUE_NUMBER)
    g_strlcpy(param.str_value, text, sizeof param.str_value);
  else
    param.int_value = number;
  return tour_key_file_recorded_tour_set_param(&param);
}

#define ID_WARNING "tourctl: warning: recording id %d is carried by another slot too\n"

/* create: the options, checked before the catalogue is touched. They are
 * the values of recordedtour_catalogue_create_tour(), each called "--" and
 * the name of its key. */
enum { OPT_ID, OPT_NAME, OPT_STATUS, OPT_CAMERA, OPT_LOOPDELAY, OPTIONS };
static const gint32 option_codes[OPTIONS] = {RECORDED_TOUR_PARAM_ID, RECORDED_TOUR_PARAM_NAME,
                                             RECORDED_TOUR_PARAM_STATUS, RECORDED_TOUR_PARAM_CAMERA,
                                             RECORDED_TOUR_PARAM_LOOPDELAY};

struct create_options {
  const char *text[OPTIONS]; /* as given, or NULL */
  char option[OPTIONS][40];  /* "--" and the key's name */
  const char *name, *status;
  gint32 id, camera, loopdelay;
  int force;
};

/* Option n as a number from min to max, or fallback when it is not given. */
static int number_option(const struct create_options *o, int n, int min, int max,
                         int fallback, gint32 *out) {
  int v = fallback;
  if (o->text[n] != NULL &&
      tourctl_parse_number(o->option[n], o->text[n], min, max, &v) != TOURCTL_OK)
    return TOURCTL_USAGE;
  *out = v;
  return TOURCTL_OK;
}

static int parse_create(int argc, char **argv, struct create_options *o) {
  memset(o, 0, sizeof *o);
  for (int n = 0; n < OPTIONS; n++) {
    const RecordedTourKey *key = catalogue_key_of_code(option_codes[n]);
    snprintf(o->option[n], sizeof o->option[n], "--%s", key != NULL ? key->name : "?");
  }
  for (int i = 1; i < argc;) {
    if (strcmp(argv[i], "--force") == 0) {
      o->force = 1;
      i++;
      continue;
    }
    int r = 0;
    for (int n = 0; n < OPTIONS && r == 0; n++)
      r = catalogue_take_option(argc, argv, &i, o->option[n] + 2, &o->text[n]);
    if (r < 0)
      return TOURCTL_USAGE;
    if (r == 0)
      return tourctl_usage_error("create", "unexpected argument '%s'", argv[i]);
  }
  if (number_option(o, OPT_ID, 0, G_MAXINT32, RECORDEDTOUR_ANY_ID, &o->id) != TOURCTL_OK ||
      number_option(o, OPT_CAMERA, G_MININT32, G_MAXINT32, 1, &o->camera) != TOURCTL_OK ||
      number_option(o, OPT_LOOPDELAY, G_MININT32, G_MAXINT32, DEFAULT_LOOP_DELAY,
                    &o->loopdelay) != TOURCTL_OK)
    return TOURCTL_USAGE;
  o->name = o->text[OPT_NAME];
  if (o->name != NULL && o->name[0] == '\0')
    return tourctl_fail(TOURCTL_USAGE, "%s must not be empty", o->option[OPT_NAME]);
  if (o->name != NULL &&
      catalogue_check_name(o->option[OPT_NAME], o->name, o->force) != TOURCTL_OK)
    return TOURCTL_USAGE;
  o->status = o->text[OPT_STATUS] != NULL ? o->text[OPT_STATUS] : RECORDEDTOUR_STATUS_STOPPED;
  if (!catalogue_is_status_word(o->status)) {
    char *shown = tourctl_escape(o->status);
    tourctl_fail(TOURCTL_USAGE, "%s '%s' is not one of " CATALOGUE_STATUS_LIST,
                 o->option[OPT_STATUS], shown);
    g_free(shown);
    return TOURCTL_USAGE;
  }
  return TOURCTL_OK;
}

/* One rewrite that makes the whole tour. With no name given, the name
 * tour<ID> needs the id first: each id from 0 up is asked for in turn, and
 * the first that no slot carries is taken, as the library would choose it. */
static gint32 create_whole(const struct create_options *o, gint32 id, gint32 *slot,
                           gint32 *id_out) {
  char default_name[32];
  if (o->name != NULL || id != RECORDEDTOUR_ANY_ID) {
    if (o->name == NULL)
      snprintf(default_name, sizeof default_name, "tour%d", (int)id);
    return recordedtour_catalogue_create_tour(id, o->name ? o->name : default_name,
                                              o->status, o->camera, o->loopdelay,
                                              slot, id_out);
  }
  gint32 rc = RECORDED_TOUR_ERROR_NO_FREE_ID;
  for (gint32 candidate = 0; candidate < CATALOGUE_SLOTS; candidate++) {
    snprintf(default_name, sizeof default_name, "tour%d", (int)candidate);
    rc = recordedtour_catalogue_create_tour(candidate, default_name, o->status, o->camera,
                                            o->loopdelay, slot, id_out);
    if (rc != RECORDED_TOUR_ERROR_ID_TAKEN)
      return rc;
  }
  return RECORDED_TOUR_ERROR_NO_FREE_ID;
}

static int cmd_create(int argc, char **argv) {
  struct create_options o;
  if (parse_create(argc, argv, &o) != TOURCTL_OK)
    return TOURCTL_USAGE;
  gint32 slot = -1, id = -1;
  catalogue_open();
  gint32 rc = create_whole(&o, o.id, &slot, &id);
  int forced = 0;
  if (rc == RECORDED_TOUR_ERROR_ID_TAKEN && o.text[OPT_ID] != NULL && o.force) {
    /* A second slot with an id in use: the tour is made whole with a free
     * id, which then becomes the one asked for. */
    char name[32];
    snprintf(name, sizeof name, "tour%d", (int)o.id);
    struct create_options named = o;
    if (named.name == NULL)
      named.name = name;
    rc = create_whole(&named, RECORDEDTOUR_ANY_ID, &slot, &id);
    forced = rc == RECORDED_TOUR_OK;
  }
  int failed_id = forced && set_value(slot, catalogue_key_of_code(RECORDED_TOUR_PARAM_ID),
                                      NULL, o.id) != 0;
  catalogue_close();
  if (failed_id)
    return tourctl_fail(TOURCTL_FAILED,
                        "created slot %d (id %d) but cannot give it id %d; "
                        "'tourctl delete %d' frees it",
                        (int)slot, (int)id, (int)o.id, (int)slot);
  switch (rc) {
  case RECORDED_TOUR_OK:
    break;
  case RECORDED_TOUR_ERROR_NO_FREE_SLOT:
    return tourctl_fail(TOURCTL_FAILED, "cannot create a tour: no free slot");
  case RECORDED_TOUR_ERROR_NO_FREE_ID:
    return tourctl_fail(TOURCTL_FAILED, "cannot create a tour: no free recording id "
                        "from 0 to %d", CATALOGUE_SLOTS - 1);
  case RECORDED_TOUR_ERROR_ID_TAKEN:
    return tourctl_fail(TOURCTL_FAILED,
                        "cannot create a tour: recording id %d is carried by another "
                        "slot (--force gives two slots the same id)",
                        (int)o.id);
  default:
    return catalogue_result_failed(rc, "create a tour");
  }
  if (forced) {
    fprintf(stderr, ID_WARNING, (int)o.id);
    id = o.id;
  }
  printf("created slot %d id %d\n", (int)slot, (int)id);
  return TOURCTL_OK;
}

static int cmd_delete(int argc, char **argv) {
  int slot;
  if (one_slot_argument("delete", argc, argv, &slot) != TOURCTL_OK)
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
static int parse_slot_key(char **argv, int *slot, const RecordedTourKey **key) {
  if (catalogue_parse_slot(argv[1], slot) != TOURCTL_OK)
    return TOURCTL_USAGE;
  *key = catalogue_key_find(argv[2]);
  if (*key == NULL) {
    char *shown = tourctl_escape(argv[2]), *names = catalogue_key_names(", ");
    tourctl_fail(TOURCTL_USAGE, "unknown key '%s' (one of %s)", shown, names);
    g_free(shown);
    g_free(names);
    return TOURCTL_USAGE;
  }
  return TOURCTL_OK;
}

static int cmd_get(int argc, char **argv) {
  int slot;
  const RecordedTourKey *key;
  if (argc != 3)
    return tourctl_usage_error("get", "expects SLOT KEY");
  if (parse_slot_key(argv, &slot, &key) != TOURCTL_OK)
    return TOURCTL_USAGE;
  RecordedTourSlot slots[CATALOGUE_SLOTS];
  catalogue_open();
  gint32 rc = catalogue_read_all(slots);
  catalogue_close();
  if (rc != RECORDED_TOUR_OK)
    return catalogue_result_failed(rc, "get %s of slot %d", key->name, slot);
  if (!(slots[slot].readable & RECORDEDTOUR_KEY_BIT(key->code)))
    return tourctl_fail(TOURCTL_FAILED, "cannot get %s of slot %d: it is not set or "
                        "does not read", key->name, slot);
  char *shown = catalogue_slot_value(&slots[slot], key);
  puts(shown);
  g_free(shown);
  return TOURCTL_OK;
}

/* The slot other than slot whose recording id reads as id, or -1; *in_use
 * tells whether it is a tour. The catalogue's failure is reported. */
static int slot_with_id(gint32 id, int slot, int *in_use, int *failed) {
  RecordedTourSlot slots[CATALOGUE_SLOTS];
  gint32 rc = catalogue_read_all(slots);
  *failed = rc != RECORDED_TOUR_OK;
  if (*failed) {
    catalogue_result_failed(rc, "set id of slot %d", slot);
    return -1;
  }
  for (int s = 0; s < CATALOGUE_SLOTS; s++)
    if (s != slot && (slots[s].readable & RECORDEDTOUR_KEY_BIT(RECORDED_TOUR_PARAM_ID)) &&
        slots[s].info.id == id) {
      *in_use = slots[s].state == RECORDEDTOUR_SLOT_IN_USE;
      return s;
    }
  return -1;
}

/* An id that another slot carries is refused, unless force; then it is
 * stored with a warning. */
static int check_id_free(gint32 id, int slot, int force) {
  int in_use = 0, failed = 0;
  const int other = slot_with_id(id, slot, &in_use, &failed);
  if (failed)
    return TOURCTL_FAILED;
  if (other < 0)
    return TOURCTL_OK;
  if (force) {
    fprintf(stderr, ID_WARNING, (int)id);
    return TOURCTL_OK;
  }
  return tourctl_fail(TOURCTL_FAILED,
                      "cannot set id of slot %d: recording id %d is %s by slot %d%s "
                      "(--force gives two slots the same id)",
                      slot, (int)id, in_use ? "in use" : "carried", other,
                      in_use ? "" : ", which is half-filled");
}

static int cmd_set(int argc, char **argv) {
  int slot, force = 0;
  const RecordedTourKey *key;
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
  int rc = TOURCTL_OK;
  if (key->code == RECORDED_TOUR_PARAM_ID)
    rc = check_id_free(number, slot, force);
  if (rc == TOURCTL_OK && set_value(slot, key, words[3], number) != 0)
    rc = catalogue_failed("set %s of slot %d", key->name, slot);
  catalogue_close();
  return rc;
}

const struct tourctl_command tourctl_catalogue_commands[] = {
    {"init", "[--force]",
     "write a fresh catalogue of ten free slots (--force: even over tours)",
     catalogue_cmd_init},
    {"check", "",
     "check the catalogue: ten slot groups with all their keys, half-filled "
     "slots, values that do not read, shared recording ids, unknown status words",
     catalogue_cmd_check},
    {"list", "[--all]",
     "list the tours (--all: every slot, with its state)", cmd_list},
    {"show", "SLOT", "show every value of one slot (0-9) and its state",
     cmd_show},
    {"create",
     "[--id N] [--name NAME] [--camera N] [--status WORD] [--loopdelay N] [--force]",
     "create a whole tour in the first free slot, in one rewrite, and print its slot "
     "and id (defaults: lowest free id, name tour<ID>, camera 1, status "
     RECORDEDTOUR_STATUS_STOPPED ", loop delay " G_STRINGIFY(DEFAULT_LOOP_DELAY)
     "; --force: also a name with white space or an id in use)",
     cmd_create},
    {"delete", "SLOT", "delete the tour of a slot, which becomes free",
     cmd_delete},
    {"get", "SLOT KEY", "print one value of a slot", cmd_get},
    {"set", "SLOT KEY VALUE [--force]",
     "set one value of a slot (--force: also a name with white space or an id in use)",
     cmd_set},
    {NULL, NULL, NULL, NULL},
};
