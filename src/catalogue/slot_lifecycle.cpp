// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_key_file"

#include "base/tour_api.h"
#include "catalogue/catalogue_private.h"

/* Creating a tour fills "id" and "loopdelay" of the first free slot; its
 * caller fills the rest. Deleting empties every value of the slot. */

/* *slot_io holds -1 unless a slot was found: also when the wait, the load
 * or the save failed. */
TOUR_API gint32 tour_key_file_recorded_tour_create_recorded_tour(
    gint32 *slot_io, gint32 id_mode) {
  tour_assert(slot_io != NULL);
  gint32 requested = *slot_io;
  *slot_io = -1;
  return tour_catalogue_run(-1, [&] {
    /* One read of each slot gives both the first free slot (its "id" key
     * exists and is empty) and the ids carried. */
    TourSlotTable table;
    tour_slot_table_read(&table);
    gint32 slot = table.first_free_slot;
    if (slot < 0)
      return -1;
    *slot_io = slot;

    gint32 id = requested;
    if (id_mode == -1) {
      if (tour_slot_table_carries(&table, requested))
        return -1;
    } else if ((id = tour_slot_table_lowest_free(&table)) < 0) {
      return -1;
    }

    /* Both values in one rewrite: a kill or a failed write leaves the slot
     * free, never half made. */
    if (!tour_key_file_put_value(slot, KEY_ID, TourIntText(id).c_str()) ||
        !tour_key_file_put_value(slot, KEY_LOOPDELAY,
                                 TourIntText(DEFAULT_LOOP_DELAY).c_str()) ||
        !tour_key_file_save()) {
      *slot_io = -1;
      return -1;
    }
    return 0;
  });
}

TOUR_API gint32 tour_key_file_recorded_tour_delete_recorded_tour(gint32 slot) {
  return tour_catalogue_run(-1, [&] {
    GKeyFile *key_file = nullptr;
    if (!tour_key_file_get(&key_file))
      return -1;
    TourGroupName group(slot);
    gsize count = 0;
    tour::owned<char *, g_strfreev> keys(
        g_key_file_get_keys(key_file, group.c_str(), &count, nullptr));
    if (keys == nullptr || count == 0)
      return -1;
    /* Every key emptied, then one rewrite: the tour goes whole or stays
     * whole. */
    for (gsize i = 0; i < count; i++)
      tour_key_file_put_value(slot, keys.get()[i], "");
    return tour_key_file_save() ? 0 : -1;
  });
}
