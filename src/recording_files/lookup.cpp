// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_file_io"

#include <glib/gstdio.h>

#include "base/tour_api.h"
#include "recordedtour/recording_files.h"
#include "recording_files/file_names.h"

using namespace tour::file_io;

/* Anything at the path counts, a directory too. */
TOUR_API gboolean recorded_tour_file_exists(gint32 number) {
  path name = recording_file_path(number);
  return g_file_test(name.get(), G_FILE_TEST_EXISTS);
}

TOUR_API gint32 remove_recorded_tour_file(gint32 number) {
  path name = recording_file_path(number);
  return g_unlink(name.get());
}

TOUR_API gint32 remove_recorded_temp_file(gint32 number) {
  path name = temp_file_path(number);
  return g_unlink(name.get());
}
