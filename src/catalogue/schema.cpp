// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_key_file"

#include "catalogue/schema.h"

#include <stddef.h>
#include <string.h>

#include "base/tour_api.h"
#include "catalogue/catalogue_private.h"

/* The table. Each row of tour_schema_keys has its field in the same row of
 * fields below. */
constexpr RecordedTourKey tour_schema_keys[TOUR_SCHEMA_KEY_COUNT] = {
    {"name", RECORDED_TOUR_PARAM_NAME, RECORDEDTOUR_VALUE_TEXT, nullptr},
    {"status", RECORDED_TOUR_PARAM_STATUS, RECORDEDTOUR_VALUE_TEXT, nullptr},
    {"id", RECORDED_TOUR_PARAM_ID, RECORDEDTOUR_VALUE_NUMBER, nullptr},
    {"camera", RECORDED_TOUR_PARAM_CAMERA, RECORDEDTOUR_VALUE_NUMBER, nullptr},
    {"loopdelay", RECORDED_TOUR_PARAM_LOOPDELAY, RECORDEDTOUR_VALUE_NUMBER,
     G_STRINGIFY(DEFAULT_LOOP_DELAY)},
};

// Row indexes: 2 is "id", then 0 "name", 1 "status", 3 "camera", 4 "loopdelay". Each row must
// appear exactly once. If the key count grows and no entry is added here, the missing entry
// becomes 0, so "name" is read twice and the new key never.
constexpr gint32 tour_schema_read_order[TOUR_SCHEMA_KEY_COUNT] = {2, 0, 1, 3, 4};
// tour_schema_id_key() also takes the first entry of the read order as the id key, so this check
// guards that lookup too.
static_assert(tour_schema_keys[tour_schema_read_order[0]].code == RECORDED_TOUR_PARAM_ID,
              "a slot is read id first");

namespace {

/* Where a key's value goes in RecordedTourInfo: a gint32 for a number, a
 * char array of size bytes for a text. */
struct Field {
  gsize offset;
  gsize size;
};

#define TOUR_FIELD(member)                                                     \
  Field { offsetof(RecordedTourInfo, member), sizeof(RecordedTourInfo::member) }

const Field fields[TOUR_SCHEMA_KEY_COUNT] = {
    TOUR_FIELD(name), TOUR_FIELD(status), TOUR_FIELD(id), TOUR_FIELD(camera),
    TOUR_FIELD(loopdelay),
};

#undef TOUR_FIELD

// Indexed by the value of TourStatusWord, so the order must match the enum: stopped 0, playing 1,
// recording 2.
const char *const status_words[] = {
    RECORDEDTOUR_STATUS_STOPPED,
    RECORDEDTOUR_STATUS_PLAYING,
    RECORDEDTOUR_STATUS_RECORDING,
};

// The key must be an element of tour_schema_keys itself; for a copy the pointer difference means
// nothing.
gsize index_of(const RecordedTourKey &key) {
  return (gsize)(&key - tour_schema_keys);
}

} // namespace

// The result points into the table, which lets callers subtract tour_schema_keys from it to get
// the row index.
const RecordedTourKey *tour_schema_key_by_code(gint32 code) {
  for (const RecordedTourKey &key : tour_schema_keys)
    if (key.code == code)
      return &key;
  return nullptr;
}

const RecordedTourKey *tour_schema_key_by_name(const char *name) {
  for (const RecordedTourKey &key : tour_schema_keys)
    if (strcmp(key.name, name) == 0)
      return &key;
  return nullptr;
}

const RecordedTourKey &tour_schema_id_key(void) {
  return tour_schema_keys[tour_schema_read_order[0]];
}

guint32 tour_schema_bit(const RecordedTourKey &key) {
  return RECORDEDTOUR_KEY_BIT(key.code);
}

guint32 tour_schema_all_bits(void) {
  guint32 bits = 0;
  for (const RecordedTourKey &key : tour_schema_keys)
    bits |= tour_schema_bit(key);
  return bits;
}

bool tour_schema_scan(const RecordedTourKey &key, const char *value,
                      RecordedTourInfo *info) {
  const Field &field = fields[index_of(key)];
  char *at = reinterpret_cast<char *>(info) + field.offset;
  if (key.type == RECORDEDTOUR_VALUE_TEXT)
    return tour_scan_word(value, at, field.size);
  // Scanned into a local first, so that a value that does not read leaves the record's field as it
  // was.
  gint32 number;
  if (!tour_scan_int(value, &number))
    return false;
  memcpy(at, &number, sizeof number);
  return true;
}

const char *tour_schema_status_word(TourStatusWord word) {
  return status_words[(int)word];
}

// The comparison is exact: a different case or a surrounding space makes the word unknown, and the
// whole-tour create then refuses it.
bool tour_schema_is_status_word(const char *word) {
  for (const char *known : status_words)
    if (strcmp(known, word) == 0)
      return true;
  return false;
}

// Each key is written as "name=" with nothing after it, because a slot counts as free only when
// its "id" key exists and is empty; leaving the key out would make the slot missing instead.
char *tour_schema_fresh_layout(gsize *length) {
  GString *text = g_string_new(nullptr);
  for (gint32 slot = 0; slot < CATALOGUE_SLOTS; slot++) {
    g_string_append_c(text, '[');
    g_string_append(text, TourGroupName(slot).c_str());
    g_string_append(text, "]\n");
    for (const RecordedTourKey &key : tour_schema_keys) {
      g_string_append(text, key.name);
      g_string_append(text, "=\n");
    }
    g_string_append_c(text, '\n');
  }
  *length = text->len;
  // Frees only the GString and hands its buffer to the caller, so the length has to be taken
  // before this.
  return g_string_free(text, FALSE);
}

/* The table as the public interface hands it out. */

TOUR_API const RecordedTourKey *recordedtour_catalogue_keys(gint32 *count) {
  if (count != NULL)
    *count = TOUR_SCHEMA_KEY_COUNT;
  // This is the static table itself, not a copy: the caller must not free it.
  return tour_schema_keys;
}

TOUR_API const RecordedTourKey *recordedtour_catalogue_key_by_name(const char *name) {
  tour_assert(name != NULL);
  return tour_schema_key_by_name(name);
}
