#include <gtest/gtest.h>

#include "recordedtour/utils.h"

namespace {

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

  GBytes *bytes = g_bytes_new("x", 1);
  GBytes *kept = g_bytes_ref(bytes);
  GPtrArray *boxed = g_ptr_array_new();
  g_ptr_array_add(boxed, bytes);
  dbus_gptrarray_free(G_TYPE_BYTES, boxed);
  EXPECT_EQ(g_bytes_get_size(kept), 1u); /* one reference released, ours left */
  g_bytes_unref(kept);
}

TEST(PtrArray, EmptyArrayIgnoresTheElementType) {
  dbus_gptrarray_free(G_TYPE_INT, g_ptr_array_new());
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
