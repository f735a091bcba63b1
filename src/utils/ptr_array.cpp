// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_utils"

#include "base/tour_api.h"
#include "recordedtour/utils.h"

/* Each element is handed to a GValue without a copy and released by unsetting
 * the value: the boxed type's free function, an unref, or g_free. */
TOUR_API void dbus_gptrarray_free(GType element_type, GPtrArray *array) {
  tour_assert(array != NULL);
  GValue value = G_VALUE_INIT;
  for (guint i = 0; i < array->len; i++) {
    g_value_init(&value, element_type);
    switch (G_TYPE_FUNDAMENTAL(element_type)) {
    case G_TYPE_BOXED:
      g_value_take_boxed(&value, g_ptr_array_index(array, i));
      break;
    case G_TYPE_OBJECT:
      g_value_take_object(&value, g_ptr_array_index(array, i));
      break;
    case G_TYPE_STRING:
      g_value_take_string(&value, static_cast<gchar *>(g_ptr_array_index(array, i)));
      break;
    default:
      g_assert_not_reached();
    }
    g_value_unset(&value);
  }
  g_ptr_array_free(array, TRUE);
}
