// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_file_io"

#include "recording_files/file_names.h"

#include "base/paths.h"

namespace tour::file_io {

path recording_file_path(gint32 number) {
  // The plain %d matters: recording_number() skips zero-padded names when listing.
  return path(g_strdup_printf("%s/rectour%d", tour_etc_dir(), number));
}

path temp_file_path(gint32 number) {
  return path(g_strdup_printf("%s/rectour%d", tour_tmp_dir(), number));
}

path staging_file_path(gint32 number, guint64 bits) {
  // remove_strays() matches this prefix and exactly 16 lower-case hex digits, so keep the zero
  // padding: bits 0x2a gives 000000000000002a.
  return path(g_strdup_printf("%s/.rectour%d.%016" G_GINT64_MODIFIER "x", tour_etc_dir(),
                              number, bits));
}

} // namespace tour::file_io
