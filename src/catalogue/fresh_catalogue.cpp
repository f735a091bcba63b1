// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_key_file"

#include <errno.h>
#include <sys/stat.h>

#include "base/paths.h"
#include "base/tour_api.h"
#include "catalogue/catalogue_private.h"

/* A fresh catalogue in the library's own layout, written where there are no
 * tours to lose (no catalogue, one whose slots hold no id, or one of which
 * nothing survived a power cut), as one operation under the lock: no create can slip in
 * between the look at the old catalogue and its replacement. */
namespace {

/* Whether anything stands at the catalogue's name: a file that does not
 * load there may hold tours that are worth repairing by hand. */
bool catalogue_exists() {
  tour::owned_str path(tour_catalogue_path());
  struct stat st;
  return lstat(path.get(), &st) == 0 || errno != ENOENT;
}

/* Whether a slot holds a recording id, in a tour or in a half-made slot. */
bool holds_tours() {
  GKeyFile *key_file = nullptr;
  if (!tour_key_file_get(&key_file).ok())
    return false;
  for (gint32 slot = 0; slot < CATALOGUE_SLOTS; slot++) {
    tour::owned_str id(g_key_file_get_value(key_file, TourGroupName(slot).c_str(),
                                            tour_schema_id_key().name, nullptr));
    if (id != nullptr && tour_value_is_set(id.get()))
      return true;
  }
  return false;
}

/* Under the frame: the look at the old catalogue, then the fresh one
 * written. */
tour::Status generate(guint32 flags) {
  if ((flags & RECORDEDTOUR_GENERATE_REPLACE) == 0 && catalogue_exists()) {
    /* A catalogue of which nothing survived (empty, or NUL bytes only) has
     * no tour to repair; one lost in part may. */
    tour::Status loaded = tour_key_file_load();
    if (!loaded.ok() && !tour_key_file_lost_whole())
      return loaded;
    if (loaded.ok() && holds_tours())
      return tour::Status::failure(RECORDED_TOUR_ERROR_HOLDS_TOURS);
  }
  /* Written as every change is: the fresh layout parsed into the working
   * copy, and the whole file replaced at once. */
  gsize length = 0;
  tour::owned_str layout(tour_schema_fresh_layout(&length));
  tour::Status parsed = tour_key_file_parse(layout.get(), length);
  return parsed.ok() ? tour_key_file_save() : parsed;
}

} // namespace

TOUR_API gint32 recordedtour_catalogue_generate(guint32 flags) {
  if ((flags & ~RECORDEDTOUR_GENERATE_REPLACE) != 0)
    return RECORDED_TOUR_ERROR_INVALID_VALUE;
  TourCatalogueFrame frame;
  tour::Status status = frame.status();
  if (status.ok())
    status = generate(flags);
  return status.result();
}
