// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_key_file"

#include <string.h>

#include "base/tour_api.h"
#include "catalogue/catalogue_private.h"

/* Creating a tour fills the first slot whose id is empty: the create of
 * version 1.0 gives it an id and the values the schema gives a new slot, and
 * leaves the rest to its caller; the whole-tour create of version 1.1 writes
 * every value at once. Deleting empties every value of the slot. Each is one
 * rewrite of the catalogue. */

namespace {

/* Puts the values of a new tour into the slot of the cached catalogue and
 * writes it once: each key gets its value in values (by the key's index in
 * the schema), else its value at create; a key with neither keeps what it
 * holds. A kill or a failed write leaves the slot as it was. */
tour::Status write_new_tour(gint32 slot, const char *const values[TOUR_SCHEMA_KEY_COUNT]) {
  for (gint32 i = 0; i < TOUR_SCHEMA_KEY_COUNT; i++) {
    const char *value = values[i] != nullptr ? values[i] : tour_schema_keys[i].initial;
    if (value == nullptr)
      continue;
    tour::Status put = tour_key_file_put_value(slot, tour_schema_keys[i].name, value);
    if (!put.ok())
      return put;
  }
  return tour_key_file_save();
}

/* The slot and the recording id of a new tour, from a table of the ids that
 * count as taken: the first free slot (stored through *slot as soon as it is
 * found), and the requested id unless a slot carries it, or with any_id the
 * lowest id 0 to 9 that none carries. */
tour::Status choose_slot_and_id(const TourSlotTable &table, bool any_id, gint32 requested,
                                gint32 *slot, gint32 *id) {
  if (table.first_free_slot < 0)
    return tour::Status::failure(RECORDED_TOUR_ERROR_NO_FREE_SLOT);
  *slot = table.first_free_slot;
  if (any_id)
    return (*id = tour_slot_table_lowest_free(&table)) < 0
               ? tour::Status::failure(RECORDED_TOUR_ERROR_NO_FREE_ID)
               : tour::Status();
  *id = requested;
  return tour_slot_table_carries(&table, requested)
             ? tour::Status::failure(RECORDED_TOUR_ERROR_ID_TAKEN)
             : tour::Status();
}

gint32 index_of(gint32 code) {
  return (gint32)(tour_schema_key_by_code(code) - tour_schema_keys);
}

/* A name that create_tour stores: 1 to 255 bytes, not only white space, on
 * one line. */
bool is_storable_name(const char *name) {
  gsize length = strlen(name);
  return length > 0 && length < RECORDED_TOUR_PARAM_STR_SIZE && tour_value_is_set(name) &&
         strpbrk(name, "\r\n") == nullptr;
}

} // namespace

/* *slot_io holds -1 unless a slot was found: also when the wait, the load
 * or the save failed. */
TOUR_API gint32 tour_key_file_recorded_tour_create_recorded_tour(
    gint32 *slot_io, gint32 id_mode) {
  tour_assert(slot_io != NULL);
  gint32 requested = *slot_io;
  *slot_io = -1;
  return tour_catalogue_run([&] {
           /* One read of each slot gives both the first free slot (its "id"
            * key exists and is empty) and the ids carried by the slots in
            * use. */
           TourSlotTable table;
           tour_slot_table_read(&table);
           gint32 id = -1;
           tour::Status chosen =
               choose_slot_and_id(table, id_mode != -1, requested, slot_io, &id);
           if (!chosen.ok())
             return chosen;
           gint32 slot = *slot_io;

           const char *values[TOUR_SCHEMA_KEY_COUNT] = {};
           TourIntText id_text(id);
           values[index_of(RECORDED_TOUR_PARAM_ID)] = id_text.c_str();
           tour::Status written = write_new_tour(slot, values);
           if (!written.ok())
             *slot_io = -1;
           return written;
         })
      .as_failed();
}

TOUR_API gint32 recordedtour_catalogue_create_tour(gint32 id, const char *name,
                                                   const char *status, gint32 camera,
                                                   gint32 loopdelay, gint32 *slot_out,
                                                   gint32 *id_out) {
  tour_assert(name != NULL);
  tour_assert(status != NULL);
  if ((id < 0 && id != RECORDEDTOUR_ANY_ID) || !is_storable_name(name) ||
      !tour_schema_is_status_word(status))
    return RECORDED_TOUR_ERROR_INVALID_VALUE;
  return tour_catalogue_run([&] {
           /* The id is chosen among every id that a slot carries, filled or
            * not, and written in the same rewrite as the rest: a create
            * running after this one sees it. */
           TourSlotTable table;
           tour_slot_table_read_carried(&table);
           gint32 slot = -1, chosen = -1;
           tour::Status found =
               choose_slot_and_id(table, id == RECORDEDTOUR_ANY_ID, id, &slot, &chosen);
           if (!found.ok())
             return found;

           TourIntText id_text(chosen), camera_text(camera), loopdelay_text(loopdelay);
           const char *values[TOUR_SCHEMA_KEY_COUNT] = {};
           values[index_of(RECORDED_TOUR_PARAM_NAME)] = name;
           values[index_of(RECORDED_TOUR_PARAM_STATUS)] = status;
           values[index_of(RECORDED_TOUR_PARAM_ID)] = id_text.c_str();
           values[index_of(RECORDED_TOUR_PARAM_CAMERA)] = camera_text.c_str();
           values[index_of(RECORDED_TOUR_PARAM_LOOPDELAY)] = loopdelay_text.c_str();
           tour::Status written = write_new_tour(slot, values);
           if (written.ok()) {
             if (slot_out != NULL)
               *slot_out = slot;
             if (id_out != NULL)
               *id_out = chosen;
           }
           return written;
         })
      .result();
}

TOUR_API gint32 tour_key_file_recorded_tour_delete_recorded_tour(gint32 slot) {
  return tour_catalogue_run([&] {
           GKeyFile *key_file = nullptr;
           tour::Status got = tour_key_file_get(&key_file);
           if (!got.ok())
             return got;
           TourGroupName group(slot);
           gsize count = 0;
           tour::owned<char *, g_strfreev> keys(
               g_key_file_get_keys(key_file, group.c_str(), &count, nullptr));
           if (keys == nullptr || count == 0)
             return tour::Status::failure(RECORDED_TOUR_ERROR_FAILED);
           /* Every key emptied, then one rewrite: the tour goes whole or
            * stays whole. An empty value holds no line break: each is
            * put. */
           for (gsize i = 0; i < count; i++)
             (void)tour_key_file_put_value(slot, keys.get()[i], "");
           return tour_key_file_save();
         })
      .as_failed();
}
