// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_key_file"

#include <string.h>

#include "base/tour_api.h"
#include "catalogue/catalogue_private.h"

/* One value of one slot, named by its parameter code. */
namespace {

struct ParamKey {
  const char *key; /* NULL: the code names no key */
  bool is_string;
};

ParamKey key_of(gint32 code) {
  switch (code) {
  case RECORDED_TOUR_PARAM_NAME:
    return {KEY_NAME, true};
  case RECORDED_TOUR_PARAM_STATUS:
    return {KEY_STATUS, true};
  case RECORDED_TOUR_PARAM_ID:
    return {KEY_ID, false};
  case RECORDED_TOUR_PARAM_CAMERA:
    return {KEY_CAMERA, false};
  case RECORDED_TOUR_PARAM_LOOPDELAY:
    return {KEY_LOOPDELAY, false};
  default:
    return {nullptr, false};
  }
}

} // namespace

TOUR_API gint32 tour_key_file_recorded_tour_get_param(RecordedTourParam *param) {
  tour_assert(param != NULL);
  return tour_catalogue_run(-1, [&] {
    ParamKey key = key_of(param->code);
    if (key.key == nullptr)
      return -1;
    char *raw = nullptr;
    gboolean present = tour_key_file_get_value(param->slot, key.key, &raw);
    tour::owned_str value(raw);
    if (!present || value == nullptr)
      return -1;
    gboolean scanned =
        key.is_string ? tour_scan_word(value.get(), param->str_value,
                                       sizeof param->str_value)
                      : tour_scan_int(value.get(), &param->int_value);
    return scanned ? 0 : -1;
  });
}

/* A string value is stored whole, spaces included. One that is not
 * terminated within its field is refused rather than read past it. */
TOUR_API gint32
tour_key_file_recorded_tour_set_param(const RecordedTourParam *param) {
  tour_assert(param != NULL);
  return tour_catalogue_run(-1, [&] {
    ParamKey key = key_of(param->code);
    if (key.key == nullptr)
      return -1;
    if (key.is_string &&
        memchr(param->str_value, '\0', sizeof param->str_value) == nullptr)
      return -1;
    TourIntText number(param->int_value);
    const char *value = key.is_string ? param->str_value : number.c_str();
    return tour_key_file_set_value(param->slot, key.key, value) ? 0 : -1;
  });
}
