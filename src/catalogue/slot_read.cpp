// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_key_file"

#include "base/tour_api.h"
#include "catalogue/catalogue_private.h"

namespace {

using tour::owned_str;

/* The keys of a slot in the order they are read, each with its field. */
using Scan = bool (*)(const char *value, RecordedTourInfo *info);
const struct {
  const char *key;
  Scan scan;
} fields[] = {
    {KEY_ID, [](const char *v, RecordedTourInfo *i) { return tour_scan_int(v, &i->id) != FALSE; }},
    {KEY_NAME,
     [](const char *v, RecordedTourInfo *i) {
       return tour_scan_word(v, i->name, sizeof i->name) != FALSE;
     }},
    {KEY_STATUS,
     [](const char *v, RecordedTourInfo *i) {
       return tour_scan_word(v, i->status, sizeof i->status) != FALSE;
     }},
    {KEY_CAMERA,
     [](const char *v, RecordedTourInfo *i) { return tour_scan_int(v, &i->camera) != FALSE; }},
    {KEY_LOOPDELAY,
     [](const char *v, RecordedTourInfo *i) {
       return tour_scan_int(v, &i->loopdelay) != FALSE;
     }},
};

/* Scans the present keys of the slot into *info; absent keys leave their
 * fields alone. With whole, every key is read even after one has failed, so
 * that the fields after it are still filled; without, the read stops there.
 * *id_empty, when given, tells whether the "id" key (read first) exists and
 * is empty. */
bool read_slot(gint32 slot, RecordedTourInfo *info, bool whole,
               bool *id_empty = nullptr) {
  GKeyFile *key_file = nullptr;
  if (!tour_key_file_get(&key_file))
    return false;
  TourGroupName group(slot);
  bool ok = true;
  for (const auto &field : fields) {
    owned_str value(g_key_file_get_value(key_file, group.c_str(), field.key, nullptr));
    if (id_empty != nullptr && &field == &fields[0])
      *id_empty = value != nullptr && value.get()[0] == '\0';
    if (value != nullptr && !field.scan(value.get(), info)) {
      ok = false;
      if (!whole)
        break;
    }
  }
  return ok;
}

} // namespace

gint32 tour_key_file_read_recorded_tour(gint32 slot, RecordedTourInfo *info) {
  return read_slot(slot, info, true) ? 0 : -1;
}

gint32 tour_key_file_read_recorded_tours(RecordedTourInfo *infos,
                                         gint32 count) {
  for (gint32 slot = 0; slot < count; slot++)
    if (tour_key_file_read_recorded_tour(slot, &infos[slot]) != 0)
      infos[slot].id = -1;
  return 0;
}

gint32 tour_key_file_read_in_use_id(gint32 slot, bool *free) {
  RecordedTourInfo info{};
  info.id = -1;
  *free = false;
  return read_slot(slot, &info, false, free) ? info.id : -1;
}

TOUR_API gint32 tour_key_file_recorded_tour_fetch_recorded_tour(
    gint32 slot, RecordedTourInfo *info) {
  tour_assert(info != NULL);
  return tour_catalogue_run(
      -1, [&] { return tour_key_file_read_recorded_tour(slot, info); });
}

TOUR_API gint32 tour_key_file_recorded_tour_fetch_all_recorded_tours(
    RecordedTourInfo *infos, gint32 count) {
  tour_assert(count <= 0 || infos != NULL);
  return tour_catalogue_run(
      -1, [&] { return tour_key_file_read_recorded_tours(infos, count); });
}
