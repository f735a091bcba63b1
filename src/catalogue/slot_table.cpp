// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_key_file"

#include "base/tour_api.h"
#include "catalogue/catalogue_private.h"

/* The searches of version 1.0 work on a table of the ten slots in which a
 * slot is in use when its id is not -1: a slot that is free, half filled or
 * unreadable is not. They take and give recording ids, except the list,
 * which gives slots. The whole-tour create of version 1.1 chooses ids from
 * the table of ids that any slot carries, filled or not, so that an id
 * handed out is never handed out again while its slot is being filled. */

void tour_slot_table_read(TourSlotTable *table) {
  table->first_free_slot = -1;
  for (gint32 slot = 0; slot < CATALOGUE_SLOTS; slot++) {
    bool free = false;
    table->id[slot] = tour_key_file_read_in_use_id(slot, &free);
    if (free && table->first_free_slot < 0)
      table->first_free_slot = slot;
  }
}

bool tour_slot_table_carries(const TourSlotTable *table, gint32 id) {
  for (gint32 carried : table->id)
    if (carried == id)
      return true;
  return false;
}

gint32 tour_slot_table_lowest_free(const TourSlotTable *table) {
  for (gint32 candidate = 0; candidate < CATALOGUE_SLOTS; candidate++)
    if (!tour_slot_table_carries(table, candidate))
      return candidate;
  return -1;
}

void tour_slot_table_read_carried(TourSlotTable *table) {
  table->first_free_slot = -1;
  GKeyFile *key_file = nullptr;
  bool loaded = tour_key_file_get(&key_file).ok();
  for (gint32 slot = 0; slot < CATALOGUE_SLOTS; slot++) {
    table->id[slot] = -1;
    if (!loaded)
      continue;
    tour::owned_str value(g_key_file_get_value(
        key_file, TourGroupName(slot).c_str(), tour_schema_id_key().name, nullptr));
    if (value == nullptr)
      continue;
    if (value.get()[0] == '\0' && table->first_free_slot < 0)
      table->first_free_slot = slot;
    if (!tour_scan_int(value.get(), &table->id[slot]))
      table->id[slot] = -1;
  }
}

/* The lowest free id, or -1 when every id is carried or the operation
 * failed. */
TOUR_API gint32 tour_key_file_recorded_tour_get_free_recorded_tour(void) {
  gint32 lowest = -1;
  tour::Status status = tour_catalogue_run([&] {
    TourSlotTable table;
    tour_slot_table_read(&table);
    lowest = tour_slot_table_lowest_free(&table);
    return tour::Status();
  });
  return status.ok() ? lowest : status.as_failed();
}

TOUR_API gint32 tour_key_file_recorded_tour_check_free_recorded_tour(gint32 id) {
  return tour_catalogue_run([&] {
           TourSlotTable table;
           tour_slot_table_read(&table);
           return tour_slot_table_carries(&table, id)
                      ? tour::Status::failure(RECORDED_TOUR_ERROR_ID_TAKEN)
                      : tour::Status();
         })
      .as_failed();
}

/* The number of slots in use; 0, with *slots untouched, also when the
 * operation failed. */
TOUR_API gint32 tour_key_file_recorded_tour_get_recorded_tours(gint32 **slots) {
  tour_assert(slots != NULL);
  gint32 count = 0;
  tour::Status status = tour_catalogue_run([&] {
    TourSlotTable table;
    tour_slot_table_read(&table);
    for (gint32 id : table.id)
      count += id != -1;
    if (count == 0)
      return tour::Status();
    gint32 *in_use = g_new(gint32, count);
    gint32 n = 0;
    for (gint32 slot = 0; slot < CATALOGUE_SLOTS; slot++)
      if (table.id[slot] != -1)
        in_use[n++] = slot;
    *slots = in_use;
    return tour::Status();
  });
  return status.ok() ? count : 0;
}

/* A second slot with the same id makes the answer ambiguous: -1, with the
 * first match already stored. */
TOUR_API gint32 tour_key_file_recorded_tour_find_recorded_tour_id_by_tour(
    gint32 id, gint32 *slot_out) {
  tour_assert(slot_out != NULL);
  return tour_catalogue_run([&] {
           TourSlotTable table;
           tour_slot_table_read(&table);
           bool found = false;
           for (gint32 slot = 0; slot < CATALOGUE_SLOTS; slot++) {
             if (table.id[slot] != id)
               continue;
             if (found)
               return tour::Status::failure(RECORDED_TOUR_ERROR_FAILED);
             *slot_out = slot;
             found = true;
           }
           return found ? tour::Status() : tour::Status::failure(RECORDED_TOUR_ERROR_FAILED);
         })
      .as_failed();
}
