// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_key_file"

#include <string.h>

#include "base/tour_api.h"
#include "catalogue/catalogue_private.h"
#include "catalogue/set_param.h"

/* One value of one slot, named by its parameter code; the schema knows the
 * key of each code and the kind of its value. */

TOUR_API gint32 tour_key_file_recorded_tour_get_param(RecordedTourParam *param) {
  tour_assert(param != NULL);
  return tour_catalogue_run([&] {
           const tour::Status failed = tour::Status::failure(RECORDED_TOUR_ERROR_FAILED);
           const RecordedTourKey *key = tour_schema_key_by_code(param->code);
           if (key == nullptr)
             return failed;
           tour::owned_str value(tour_key_file_get_value(param->slot, key->name));
           if (value == nullptr)
             return failed;
           bool scanned =
               key->type == RECORDEDTOUR_VALUE_TEXT
                   ? tour_scan_word(value.get(), param->str_value, sizeof param->str_value)
                   : tour_scan_int(value.get(), &param->int_value);
           return scanned ? tour::Status() : failed;
         })
      .as_failed();
}

/* A string value is stored whole, spaces included. One that is not
 * terminated within its field is refused rather than read past it. */
tour::Status tour_catalogue_set_param(const RecordedTourParam *param) {
  return tour_catalogue_run([&] {
    const tour::Status refused = tour::Status::failure(RECORDED_TOUR_ERROR_INVALID_VALUE);
    const RecordedTourKey *key = tour_schema_key_by_code(param->code);
    if (key == nullptr)
      return refused;
    const bool is_text = key->type == RECORDEDTOUR_VALUE_TEXT;
    if (is_text && memchr(param->str_value, '\0', sizeof param->str_value) == nullptr)
      return refused;
    TourIntText number(param->int_value);
    const char *value = is_text ? param->str_value : number.c_str();
    return tour_key_file_set_value(param->slot, key->name, value);
  });
}

TOUR_API gint32
tour_key_file_recorded_tour_set_param(const RecordedTourParam *param) {
  tour_assert(param != NULL);
  return tour_catalogue_set_param(param).as_failed();
}
