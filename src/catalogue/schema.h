/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The schema of the catalogue, in one place: the groups of the slots, the
 * keys of every slot (name, parameter code, kind of value, value at create,
 * field of RecordedTourInfo), the status words, and the layout of a fresh
 * catalogue. Every part of the library that reads or writes slots goes
 * through it; a new key is a new row of the table in schema.cpp, a field of
 * the public record, and its documentation. */
#pragma once

#include <glib.h>

#include "recordedtour/catalogue.h"

/* Slot N is the group "recordedtour" N. */
#define CATALOGUE_GROUP_PREFIX "recordedtour"

/* The number of keys of a slot. */
constexpr gint32 TOUR_SCHEMA_KEY_COUNT = 5;

/* The keys, in the order in which a fresh catalogue lists them. The public
 * records that recordedtour_catalogue_keys() hands out. */
extern const RecordedTourKey tour_schema_keys[TOUR_SCHEMA_KEY_COUNT];

/* The keys in the order in which a slot is read: the id first, so that a
 * read that stops at the first value that does not scan looks at the id
 * before anything else; then the others in table order. Indexes into
 * tour_schema_keys. */
extern const gint32 tour_schema_read_order[TOUR_SCHEMA_KEY_COUNT];

/* The key of a parameter code; NULL for a code that names no key. */
const RecordedTourKey *tour_schema_key_by_code(gint32 code);
/* The key of a name; NULL for a name that is no key. */
const RecordedTourKey *tour_schema_key_by_name(const char *name);
/* The key of the recording id. */
const RecordedTourKey &tour_schema_id_key(void);

/* RECORDEDTOUR_KEY_BIT of the key; the bits of all keys. */
guint32 tour_schema_bit(const RecordedTourKey &key);
guint32 tour_schema_all_bits(void);

/* Scans a stored value into the key's field of *info, the way every read of
 * the library reads it (tour_scan_int, tour_scan_word). FALSE, the field
 * untouched, when it does not read. */
bool tour_schema_scan(const RecordedTourKey &key, const char *value,
                      RecordedTourInfo *info);

/* The status words, as the library writes them into the "status" key. */
enum class TourStatusWord { stopped, playing, recording };
const char *tour_schema_status_word(TourStatusWord word);
/* TRUE if word is exactly one of the status words. */
bool tour_schema_is_status_word(const char *word);

/* The text of a fresh catalogue: CATALOGUE_SLOTS groups, each with every key
 * empty, in the table's order, then a blank line. Newly allocated (g_free);
 * its length in *length. */
char *tour_schema_fresh_layout(gsize *length);
