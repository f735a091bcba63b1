/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The catalogue commands that work on slots: list, show, create, delete, get
 * and set. The file-level ones (init, check) are in cmd_catalogue_file.c. */
#include <stdio.h>
#include <string.h>

#include <recordedtour/catalogue.h>

#include "catalogue_common.h"
#include "tourctl.h"

static int usage_error(const char *name, const char *message) {
  tourctl_fail(TOURCTL_USAGE, "%s: %s (try tourctl %s --help)", name, message,
               name);
  return TOURCTL_USAGE;
}

/* A number as read, or "-" for a value that was not read. */
static const char *number(gint32 value, char buf[16]) {
  if (value == CATALOGUE_UNSET)
    return "-";
  snprintf(buf, 16, "%d", value);
  return buf;
}

static const char *word(const char *text) { return text[0] ? text : "-"; }

static void print_row(int slot, const RecordedTourInfo *info,
                      const char *state) {
  char id[16], camera[16], loopdelay[16];
  printf("%-5d%-7s%-17s%-12s%-7s", slot, number(info->id, id),
         word(info->name), word(info->status), number(info->camera, camera));
  if (state == NULL)
    printf("%s\n", number(info->loopdelay, loopdelay));
  else
    printf("%-10s%s\n", number(info->loopdelay, loopdelay), state);
}

static int cmd_list(int argc, char **argv) {
  int all = 0;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--all") == 0)
      all = 1;
    else
      return usage_error("list", "unexpected argument");
  }
  catalogue_open();
  RecordedTourInfo infos[CATALOGUE_SLOTS];
  if (catalogue_fetch_all(infos) != 0) {
    catalogue_close();
    return catalogue_failed("list the tours");
  }
  printf("%-5s%-7s%-17s%-12s%-7s%s\n", "SLOT", "ID", "NAME", "STATUS",
         "CAMERA", all ? "LOOPDELAY STATE" : "LOOPDELAY");
  int shown = 0;
  for (int s = 0; s < CATALOGUE_SLOTS; s++) {
    if (infos[s].id != -1) {
      print_row(s, &infos[s], all ? "in use" : NULL);
      shown++;
      continue;
    }
    if (!all)
      continue;
    /* Not in use: read the slot alone, to show what it does hold. */
    RecordedTourInfo info;
    enum catalogue_slot_state state;
    if (catalogue_read_slot(s, &info, &state) != 0) {
      catalogue_close();
      return catalogue_failed("list the tours");
    }
    print_row(s, &info, catalogue_state_name(state));
    shown++;
  }
  if (shown == 0)
    puts("(no tours)");
  catalogue_close();
  return TOURCTL_OK;
}

static int cmd_show(int argc, char **argv) {
  if (argc != 2)
    return usage_error("show", "expects one SLOT");
  int slot;
  if (catalogue_parse_slot(argv[1], &slot) != TOURCTL_OK)
    return TOURCTL_USAGE;
  catalogue_open();
  RecordedTourInfo info;
  enum catalogue_slot_state state;
  int rc = catalogue_read_slot(slot, &info, &state);
  catalogue_close();
  if (rc != 0)
    return catalogue_failed("read the slot");
  char id[16], camera[16], loopdelay[16];
  printf("slot       %d\nstate      %s\nid         %s\nname       %s\n"
         "status     %s\ncamera     %s\nloopdelay  %s\n",
         slot, catalogue_state_name(state), number(info.id, id),
         word(info.name), word(info.status), number(info.camera, camera),
         number(info.loopdelay, loopdelay));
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
 * single-line text for the others. */
static int parse_value(const struct catalogue_key *key, const char *what,
                       const char *text, gint32 *number) {
  if (key->is_string)
    return catalogue_check_text(what, text);
  int v;
  if (tourctl_parse_int(text, &v) != 0)
    return tourctl_fail(TOURCTL_USAGE, "%s '%s' is not a whole number", what,
                        text);
  *number = v;
  return TOURCTL_OK;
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
  for (int i = 1; i < argc;) {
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
      return usage_error("create", "unexpected argument");
  }
  gint32 id = 0, camera = 0;
  if (id_text != NULL &&
      parse_value(catalogue_key_find("id"), "--id", id_text, &id) != TOURCTL_OK)
    return TOURCTL_USAGE;
  if (parse_value(catalogue_key_find("camera"), "--camera", camera_text,
                  &camera) != TOURCTL_OK)
    return TOURCTL_USAGE;
  if (name != NULL && name[0] == '\0')
    return tourctl_fail(TOURCTL_USAGE, "--name must not be empty");
  if (name != NULL && catalogue_check_text("--name", name) != TOURCTL_OK)
    return TOURCTL_USAGE;
  if (status[0] == '\0' || strpbrk(status, " \t\r\n") != NULL ||
      strlen(status) >= RECORDED_TOUR_STATUS_SIZE)
    return tourctl_fail(TOURCTL_USAGE, "--status must be one word of 1 to %d "
                        "characters", RECORDED_TOUR_STATUS_SIZE - 1);

  catalogue_open();
  gint32 slot = id;
  if (tour_key_file_recorded_tour_create_recorded_tour(
          &slot, id_text != NULL ? -1 : 0) != 0) {
    int rc;
    if (slot == -1 && catalogue_is_full())
      rc = catalogue_failed("create a tour: no free slot");
    else if (slot == -1)
      rc = catalogue_failed("create a tour");
    else if (id_text != NULL &&
             tour_key_file_recorded_tour_check_free_recorded_tour(id) != 0)
      rc = tourctl_fail(TOURCTL_FAILED,
                        "cannot create a tour: recording id %d is in use", id);
    else if (id_text == NULL &&
             tour_key_file_recorded_tour_get_free_recorded_tour() == -1)
      rc = tourctl_fail(TOURCTL_FAILED, "cannot create a tour: no free "
                        "recording id from 0 to %d", CATALOGUE_SLOTS - 1);
    else
      rc = catalogue_failed("create a tour");
    catalogue_close();
    return rc;
  }
  RecordedTourParam param;
  memset(&param, 0, sizeof param);
  param.code = RECORDED_TOUR_PARAM_ID;
  param.slot = slot;
  if (tour_key_file_recorded_tour_get_param(&param) == 0)
    id = param.int_value;

  char default_name[32];
  if (name == NULL) {
    snprintf(default_name, sizeof default_name, "tour%d", id);
    name = default_name;
  }
  const char *failed = NULL;
  if (set_value(slot, catalogue_key_find("name"), name, 0) != 0)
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
    return usage_error("delete", "expects one SLOT");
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
  if (*key == NULL)
    return tourctl_fail(TOURCTL_USAGE, "unknown key '%s' (one of name, status, "
                        "id, camera, loopdelay)", argv[2]);
  return TOURCTL_OK;
}

static int cmd_get(int argc, char **argv) {
  int slot;
  const struct catalogue_key *key;
  if (argc != 3)
    return usage_error("get", "expects SLOT KEY");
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
  if (key->is_string)
    puts(param.str_value);
  else
    printf("%d\n", param.int_value);
  return TOURCTL_OK;
}

static int cmd_set(int argc, char **argv) {
  int slot;
  const struct catalogue_key *key;
  gint32 number = 0;
  if (argc != 4)
    return usage_error("set", "expects SLOT KEY VALUE");
  if (parse_slot_key(argv, &slot, &key) != TOURCTL_OK ||
      parse_value(key, key->name, argv[3], &number) != TOURCTL_OK)
    return TOURCTL_USAGE;
  catalogue_open();
  int rc = set_value(slot, key, argv[3], number);
  catalogue_close();
  if (rc != 0)
    return catalogue_failed("set %s of slot %d", key->name, slot);
  return TOURCTL_OK;
}

const struct tourctl_command tourctl_catalogue_commands[] = {
    {"init", "[--force]",
     "write a fresh catalogue of ten free slots (--force: even over tours)",
     catalogue_cmd_init},
    {"check", "",
     "check the catalogue: ten slot groups with their five keys, half-filled "
     "slots",
     catalogue_cmd_check},
    {"list", "[--all]",
     "list the tours (--all: every slot, with its state)", cmd_list},
    {"show", "SLOT", "show every value of one slot (0-9) and its state",
     cmd_show},
    {"create", "[--id N] [--name NAME] [--camera N] [--status WORD]",
     "create a tour in the first free slot and print its slot and id "
     "(defaults: lowest free id, name tour<ID>, camera 1, status stopped)",
     cmd_create},
    {"delete", "SLOT", "delete the tour of a slot, which becomes free",
     cmd_delete},
    {"get", "SLOT KEY",
     "print one value of a slot (KEY: name, status, id, camera, loopdelay)",
     cmd_get},
    {"set", "SLOT KEY VALUE",
     "set one value of a slot (KEY: name, status, id, camera, loopdelay)",
     cmd_set},
    {NULL, NULL, NULL, NULL},
};
