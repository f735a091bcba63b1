// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_key_file"

#include <string.h>

#include "base/tour_api.h"
#include "catalogue/catalogue_private.h"

namespace {

using tour::owned_str;

/* Scans the present keys of the slot into *info, in the schema's read order;
 * absent keys leave their fields alone. With whole, every key is read even
 * after one has failed, so that the fields after it are still filled;
 * without, the read stops there. *id_empty, when given, tells whether the
 * "id" key (read first) exists and is empty. */
bool read_slot(gint32 slot, RecordedTourInfo *info, bool whole,
               bool *id_empty = nullptr) {
  GKeyFile *key_file = nullptr;
  if (!tour_key_file_get(&key_file).ok())
    return false;
  TourGroupName group(slot);
  bool ok = true;
  for (gint32 index : tour_schema_read_order) {
    const RecordedTourKey &key = tour_schema_keys[index];
    owned_str value(g_key_file_get_value(key_file, group.c_str(), key.name, nullptr));
    if (id_empty != nullptr && &key == &tour_schema_id_key())
      *id_empty = value != nullptr && value.get()[0] == '\0';
    if (value != nullptr && !tour_schema_scan(key, value.get(), info)) {
      ok = false;
      if (!whole)
        break;
    }
  }
  return ok;
}

gint32 state_of(const RecordedTourSlot &s) {
  const guint32 id = tour_schema_bit(tour_schema_id_key());
  if (s.present == 0)
    return RECORDEDTOUR_SLOT_MISSING;
  /* In use as the searches and fetch all see it: the id and every other
   * value present read, and the id is not -1. */
  if (s.readable == s.present && (s.readable & id) != 0 && s.info.id != -1)
    return RECORDEDTOUR_SLOT_IN_USE;
  if (s.set == 0)
    return (s.present & id) != 0 ? RECORDEDTOUR_SLOT_FREE : RECORDEDTOUR_SLOT_MISSING;
  return RECORDEDTOUR_SLOT_HALF_FILLED;
}

} // namespace

bool tour_key_file_read_recorded_tour(gint32 slot, RecordedTourInfo *info) {
  return read_slot(slot, info, true);
}

void tour_key_file_read_recorded_tours(RecordedTourInfo *infos, gint32 count) {
  for (gint32 slot = 0; slot < count; slot++)
    if (!tour_key_file_read_recorded_tour(slot, &infos[slot]))
      infos[slot].id = -1;
}

gint32 tour_key_file_read_in_use_id(gint32 slot, bool *free) {
  RecordedTourInfo info{};
  info.id = -1;
  *free = false;
  return read_slot(slot, &info, false, free) ? info.id : -1;
}

void tour_key_file_read_slot_state(gint32 slot, RecordedTourSlot *out) {
  memset(out, 0, sizeof *out);
  out->info.id = -1;
  GKeyFile *key_file = nullptr;
  if (tour_key_file_get(&key_file).ok()) {
    TourGroupName group(slot);
    for (gint32 index : tour_schema_read_order) {
      const RecordedTourKey &key = tour_schema_keys[index];
      owned_str value(g_key_file_get_value(key_file, group.c_str(), key.name, nullptr));
      if (value == nullptr)
        continue;
      const guint32 bit = tour_schema_bit(key);
      out->present |= bit;
      if (!tour_value_is_set(value.get()))
        continue;
      out->set |= bit;
      if (tour_schema_scan(key, value.get(), &out->info))
        out->readable |= bit;
    }
  }
  out->state = state_of(*out);
}

TOUR_API gint32 tour_key_file_recorded_tour_fetch_recorded_tour(
    gint32 slot, RecordedTourInfo *info) {
  tour_assert(info != NULL);
  return tour_catalogue_run([&] {
           /* A value that does not scan fails the fetch, the other fields
            * filled. */
           return tour_key_file_read_recorded_tour(slot, info)
                      ? tour::Status()
                      : tour::Status::failure(RECORDED_TOUR_ERROR_FAILED);
         })
      .as_failed();
}

TOUR_API gint32 tour_key_file_recorded_tour_fetch_all_recorded_tours(
    RecordedTourInfo *infos, gint32 count) {
  tour_assert(count <= 0 || infos != NULL);
  return tour_catalogue_run([&] {
           tour_key_file_read_recorded_tours(infos, count);
           return tour::Status();
         })
      .as_failed();
}

TOUR_API gint32 recordedtour_catalogue_read_slots(RecordedTourSlot *slots,
                                                  gint32 count) {
  tour_assert(count <= 0 || slots != NULL);
  return tour_catalogue_run([&] {
           for (gint32 slot = 0; slot < count; slot++)
             tour_key_file_read_slot_state(slot, &slots[slot]);
           return tour::Status();
         })
      .result();
}
