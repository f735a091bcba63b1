#define G_LOG_DOMAIN "tour_key_file"

#include "base/tour_api.h"
#include "catalogue/catalogue_private.h"

namespace {

using owned_str = tour::owned<char, g_free>;

/* Scans one present key into its field; an absent key is no failure. */
template <class Scan>
bool read_key(GKeyFile *key_file, const char *group, const char *key,
              Scan &&scan) {
  owned_str value(g_key_file_get_value(key_file, group, key, nullptr));
  return value == nullptr || scan(value.get());
}

} // namespace

gint32 tour_key_file_read_recorded_tour(gint32 slot, RecordedTourInfo *info) {
  GKeyFile *key_file = nullptr;
  if (!tour_key_file_get(&key_file))
    return -1;
  TourGroupName group(slot);
  const char *g = group.c_str();
  /* Every key is read even after one has failed, so that the fields after it
   * are still filled. */
  bool ok = true;
  ok &= read_key(key_file, g, KEY_ID,
                 [&](const char *v) { return tour_scan_int(v, &info->id); });
  ok &= read_key(key_file, g, KEY_NAME, [&](const char *v) {
    return tour_scan_word(v, info->name, sizeof info->name);
  });
  ok &= read_key(key_file, g, KEY_STATUS, [&](const char *v) {
    return tour_scan_word(v, info->status, sizeof info->status);
  });
  ok &= read_key(key_file, g, KEY_CAMERA,
                 [&](const char *v) { return tour_scan_int(v, &info->camera); });
  ok &= read_key(key_file, g, KEY_LOOPDELAY, [&](const char *v) {
    return tour_scan_int(v, &info->loopdelay);
  });
  return ok ? 0 : -1;
}

gint32 tour_key_file_read_recorded_tours(RecordedTourInfo *infos,
                                         gint32 count) {
  for (gint32 slot = 0; slot < count; slot++)
    if (tour_key_file_read_recorded_tour(slot, &infos[slot]) != 0)
      infos[slot].id = -1;
  return 0;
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
