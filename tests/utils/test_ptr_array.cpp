// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include <gtest/gtest.h>

#include "recordedtour/utils.h"

namespace {

/* A boxed type whose releases are counted. */
int boxed_frees;
gpointer counted_copy(gpointer p) { return g_memdup2(p, sizeof(int)); }
void counted_free(gpointer p) {
  boxed_frees++;
  g_free(p);
}
GType counted_boxed_get_type() {
  static GType type = g_boxed_type_register_static("TourTestCounted", counted_copy,
                                                   counted_free);
  return type;
}

TEST(PtrArray, ReleasesStringsObjectsAndBoxedValues) {
  GPtrArray *strings = g_ptr_array_new();
  g_ptr_array_add(strings, g_strdup("one"));
  g_ptr_array_add(strings, g_strdup("two"));
  dbus_gptrarray_free(G_TYPE_STRING, strings); /* leaks show under ASan */

  GObject *object = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
  g_object_add_weak_pointer(object, reinterpret_cast<gpointer *>(&object));
  GPtrArray *objects = g_ptr_array_new();
  g_ptr_array_add(objects, object);
  dbus_gptrarray_free(G_TYPE_OBJECT, objects);
  EXPECT_EQ(object, nullptr) << "the last reference was not dropped";

  const int before = boxed_frees;
  GPtrArray *boxed = g_ptr_array_new();
  for (int i = 0; i < 3; i++)
    g_ptr_array_add(boxed, g_new0(int, 1));
  dbus_gptrarray_free(counted_boxed_get_type(), boxed);
  EXPECT_EQ(boxed_frees - before, 3) << "each boxed element is released once";
}

/* The element type is looked at per element: an empty array of a type that
 * cannot be released is released all the same, storage and all (seen
 * through a reference of the test's own, which keeps the wrapper). */
TEST(PtrArray, EmptyArrayIsReleasedWhateverTheElementType) {
  GPtrArray *array = g_ptr_array_sized_new(4);
  ASSERT_NE(array->pdata, nullptr);
  g_ptr_array_ref(array);
  dbus_gptrarray_free(G_TYPE_INT, array);
  EXPECT_EQ(array->pdata, nullptr) << "the array's storage was not released";
  EXPECT_EQ(array->len, 0u);
  g_ptr_array_unref(array);
}

TEST(PtrArrayDeathTest, UnsupportedElementTypeOrNullArrayEndsTheProcess) {
  EXPECT_DEATH(dbus_gptrarray_free(G_TYPE_STRING, nullptr), "array != NULL");
  EXPECT_DEATH(
      {
        GPtrArray *a = g_ptr_array_new();
        g_ptr_array_add(a, GINT_TO_POINTER(1));
        dbus_gptrarray_free(G_TYPE_INT, a);
      },
      "tour_utils.*should not be reached");
}

} // namespace
