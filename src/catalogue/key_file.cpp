// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_key_file"

#include <stdio.h>
#include <string.h>
#include <syslog.h>

#include "base/paths.h"
#include "base/tour_api.h"
#include "catalogue/catalogue_private.h"

/* The working copy of the catalogue. Every exported operation replaces it by
 * a fresh load before reading, so it never outlives the operation in any way
 * that matters; only the frame's holder touches it. */
namespace {

GKeyFile *cached;

using tour::owned_str;
using tour::owned_error;

} // namespace

TourGroupName::TourGroupName(gint32 slot) {
  snprintf(text_, sizeof text_, CATALOGUE_GROUP_FORMAT, slot);
}

gboolean tour_key_file_load(void) {
  if (cached != nullptr)
    g_key_file_free(cached);
  cached = g_key_file_new();
  owned_str path(tour_catalogue_path());
  GError *error = nullptr;
  if (g_key_file_load_from_file(cached, path.get(), G_KEY_FILE_KEEP_COMMENTS,
                                &error))
    return TRUE;
  if (error != nullptr) {
    syslog(LOG_ERR, "Failed to open key file: %s", error->message);
    g_error_free(error);
  } else {
    syslog(LOG_ERR, "Failed to open key file");
  }
  return FALSE;
}

gboolean tour_key_file_get(GKeyFile **key_file) {
  if (cached == nullptr && !tour_key_file_load())
    return FALSE;
  *key_file = cached;
  return TRUE;
}

gboolean tour_key_file_get_value(gint32 slot, const char *key, char **value) {
  GKeyFile *key_file = nullptr;
  if (!tour_key_file_get(&key_file)) {
    *value = nullptr;
    return FALSE;
  }
  GError *error = nullptr;
  *value = g_key_file_get_value(key_file, TourGroupName(slot).c_str(), key, &error);
  if (error != nullptr) {
    g_error_free(error);
    return FALSE;
  }
  return TRUE;
}

gboolean tour_key_file_set_value(gint32 slot, const char *key,
                                 const char *value) {
  /* A line break would end the line early and let the rest of the value be
   * read as further keys or groups. */
  if (strpbrk(value, "\n\r") != nullptr)
    return FALSE;
  GKeyFile *key_file = nullptr;
  if (!tour_key_file_get(&key_file))
    return FALSE;
  g_key_file_set_value(key_file, TourGroupName(slot).c_str(), key, value);

  gsize length = 0;
  owned_str data(g_key_file_to_data(key_file, &length, nullptr));
  owned_str path(tour_catalogue_path());
  GError *error = nullptr;
  if (g_file_set_contents(path.get(), data.get(), (gssize)length, &error))
    return TRUE;
  owned_error failed(error);
  syslog(LOG_ERR, "Failed writing to file '%s', %s", path.get(),
         failed ? failed->message : "");
  return FALSE;
}

TOUR_API gboolean tour_key_file_valid(void) {
  return tour_catalogue_run(FALSE, [] { return TRUE; });
}
