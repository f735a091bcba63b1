/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* What the catalogue commands of tourctl share: the slot and key arguments,
 * the option parser, the library's keys and status words as tourctl shows
 * them, and explaining a failure. Everything about the catalogue itself (its
 * keys, how a value reads, the state of a slot) comes from the library. */
#ifndef TOURCTL_CATALOGUE_COMMON_H
#define TOURCTL_CATALOGUE_COMMON_H

#include <glib.h>

#include <recordedtour/catalogue.h>

/* The key called name, or NULL (the library's table). */
const RecordedTourKey *catalogue_key_find(const char *name);
/* The key of a RecordedTourParamCode, or NULL. */
const RecordedTourKey *catalogue_key_of_code(gint32 code);
/* The names of the keys, in the library's order, joined by separator; newly
 * allocated (g_free). */
char *catalogue_key_names(const char *separator);

/* The status words of the library, NULL-terminated. */
extern const char *const catalogue_status_words[];
/* TRUE if word is one of them. */
gboolean catalogue_is_status_word(const char *word);
/* "stopped, playing, recording": the words joined for a message. */
#define CATALOGUE_STATUS_LIST                                                  \
  RECORDEDTOUR_STATUS_STOPPED ", " RECORDEDTOUR_STATUS_PLAYING                 \
                              ", " RECORDEDTOUR_STATUS_RECORDING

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

/* Matches argv[*i] against "--NAME VALUE" or "--NAME=VALUE". 1 with *value
 * set and *i moved past it, 0 if argv[*i] is another word, -1 (usage error
 * printed) if the value is missing. */
int catalogue_take_option(int argc, char **argv, int *i, const char *name,
                          const char **value);

/* The catalogue file, as the library tells it; newly allocated (g_free). */
char *catalogue_path(void);

/* Bracket every command that calls the library's catalogue operations. */
void catalogue_open(void);
void catalogue_close(void);

/* Reports "cannot <what>" after an operation of the library that gives no
 * reason in its result (it has logged why); returns TOURCTL_FAILED. */
int catalogue_failed(const char *what_format, ...)
    __attribute__((format(printf, 1, 2)));
/* Reports "cannot <what>: <why>" for a named result of the library: a
 * catalogue that does not load is named with its path, a failed write is
 * left to the library's own message. Returns TOURCTL_FAILED. */
int catalogue_result_failed(gint32 result, const char *what_format, ...)
    __attribute__((format(printf, 2, 3)));

/* Reads every slot, from one load of the catalogue; the library's result. */
gint32 catalogue_read_all(RecordedTourSlot slots[CATALOGUE_SLOTS]);
/* The word for a RecordedTourSlotState: "in use", "free", ... */
const char *catalogue_state_name(gint32 state);
/* The value of a key of a slot as tourctl shows it: a number, a text
 * escaped, or "-" when it does not read; newly allocated (g_free). */
char *catalogue_slot_value(const RecordedTourSlot *slot, const RecordedTourKey *key);

/* The commands, one function each. */
int catalogue_cmd_init(int argc, char **argv);
int catalogue_cmd_check(int argc, char **argv);

#endif
