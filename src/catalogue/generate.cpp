// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_key_file"

#include "base/tour_api.h"
#include "catalogue/catalogue_private.h"

namespace {

void free_string(GString *s) { g_string_free(s, TRUE); }
using owned_string = tour::owned<GString, free_string>;

/* Per group its header, one empty value per key, then a blank line. */
owned_string fresh_layout(const char *group_prefix, gint32 group_count,
                          const char *const *keys) {
  owned_string text(g_string_new(nullptr));
  for (gint32 i = 0; i < group_count; i++) {
    g_string_append_printf(text.get(), "[%s%d]\n", group_prefix, i);
    for (const char *const *key = keys; *key != nullptr; key++)
      g_string_append_printf(text.get(), "%s=\n", *key);
    g_string_append_c(text.get(), '\n');
  }
  return text;
}

} // namespace

/* Replaces the file as a whole, without loading it or touching the cached
 * copy: the next operation's load reads what was written. A kill leaves the
 * old catalogue or the new one; whatever stood at the name (a link, a FIFO)
 * is replaced, never written through. A failure is logged. */
TOUR_API gboolean tour_key_file_generate_new_key_file(const char *group_prefix,
                                                      gint32 group_count,
                                                      const char *const *keys) {
  tour_assert(group_prefix != NULL);
  tour_assert(keys != NULL);
  TourCatalogueFrame frame;
  tour::Status status = frame.status();
  if (status.ok())
    status = tour_catalogue_may_write();
  if (status.ok()) {
    owned_string text = fresh_layout(group_prefix, group_count, keys);
    status = tour_key_file_write(text->str, text->len);
  }
  return status.as_boolean();
}
