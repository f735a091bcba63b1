/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* What the catalogue commands of tourctl share: the slot and key arguments,
 * the option parser, opening the catalogue and explaining a failure. */
#ifndef TOURCTL_CATALOGUE_COMMON_H
#define TOURCTL_CATALOGUE_COMMON_H

#include <glib.h>

#include <recordedtour/catalogue.h>

/* The five keys of every slot, in catalogue order, NULL-terminated. */
extern const char *const catalogue_keys[];

struct catalogue_key {
  const char *name;
  RecordedTourParamCode code;
  int is_string;
};
/* The key called name, or NULL. */
const struct catalogue_key *catalogue_key_find(const char *name);

/* Parses a slot number 0 to CATALOGUE_SLOTS - 1; prints the usage error and
 * returns TOURCTL_USAGE otherwise, else TOURCTL_OK. */
int catalogue_parse_slot(const char *text, int *slot);
/* Checks a text value for a key: at most 255 bytes, no line break. Prints the
 * usage error and returns TOURCTL_USAGE, else TOURCTL_OK. */
int catalogue_check_text(const char *what, const char *value);
/* Checks a tour name, which readers take as its first word: one word, unless
 * force, when it only warns that readers will see the first word. Prints the
 * usage error and returns TOURCTL_USAGE, else TOURCTL_OK. */
int catalogue_check_name(const char *what, const char *name, int force);
/* The slot in use, other than except, that carries the recording id, or -1
 * (also when the catalogue does not load). */
int catalogue_slot_with_id(gint32 id, int except);

/* Matches argv[*i] against "--NAME VALUE" or "--NAME=VALUE". 1 with *value
 * set and *i moved past it, 0 if argv[*i] is another word, -1 (usage error
 * printed) if the value is missing. */
int catalogue_take_option(int argc, char **argv, int *i, const char *name,
                          const char **value);

/* The catalogue file, newly allocated (g_free). */
char *catalogue_path(void);
/* Loads the catalogue file read-only into a new key file, or NULL with the
 * error. Never changes the file and takes no lock: for diagnosis only. */
GKeyFile *catalogue_read_raw(GError **error);

/* Bracket every command that calls the library's catalogue operations. */
void catalogue_open(void);
void catalogue_close(void);

/* Reports "cannot <what>", with the reason when the catalogue itself does not
 * load; returns TOURCTL_FAILED. */
int catalogue_failed(const char *what_format, ...)
    __attribute__((format(printf, 1, 2)));

/* The sentinel left in a record's integer fields that were not read. */
#define CATALOGUE_UNSET G_MININT32
/* Fills every field of info with the "not read" sentinel. */
void catalogue_info_clear(RecordedTourInfo *info);

/* Reads all slots into infos[CATALOGUE_SLOTS], in one load of the catalogue;
 * a slot that is no tour has id -1, as in the library's searches. 0, or -1 if
 * the catalogue cannot be loaded. */
int catalogue_fetch_all(RecordedTourInfo *infos);

/* How a slot reads, judged as the library's searches and list judge it. */
enum catalogue_slot_state {
  SLOT_IN_USE,      /* a tour: every value reads */
  SLOT_FREE,        /* "id" is empty, nothing else set */
  SLOT_HALF_FILLED, /* some values set, but it does not read as a tour */
  SLOT_MISSING,     /* its group is missing or empty */
};

/* The integer values of a slot, as bits of catalogue_slot.unread. */
#define CATALOGUE_ID 1u
#define CATALOGUE_CAMERA 2u
#define CATALOGUE_LOOPDELAY 4u

/* One slot as tourctl shows it. */
struct catalogue_slot {
  RecordedTourInfo info; /* an empty name or status was not read */
  unsigned unread;       /* the integer values that were not read */
  enum catalogue_slot_state state;
};
/* A slot in use, as catalogue_fetch_all read it. */
void catalogue_slot_in_use(struct catalogue_slot *slot, const RecordedTourInfo *info);
/* Reads one slot into out and tells its state. Returns -1 only when the
 * catalogue cannot be loaded. */
int catalogue_read_slot(int slot, struct catalogue_slot *out);
const char *catalogue_state_name(enum catalogue_slot_state state);

/* The commands, one function each. */
int catalogue_cmd_init(int argc, char **argv);
int catalogue_cmd_check(int argc, char **argv);

#endif
