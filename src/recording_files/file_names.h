/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The two files of a recording number: the recording file in the catalogue's
 * directory and the temporary recording file in the temporary directory. */
#pragma once

#include <glib.h>

#include "base/tour_api.h"

namespace tour::file_io {

using path = tour::owned_str;

/* "<etc dir>/rectour<number>", allocated to fit whatever directory is set. */
path recording_file_path(gint32 number);
/* "<tmp dir>/rectour<number>". */
path temp_file_path(gint32 number);
/* "<etc dir>/.rectour<number>.<bits in hex>": a staging file of the recording,
 * hidden, and never a name the library gives a recording. */
path staging_file_path(gint32 number, guint64 bits);

} // namespace tour::file_io
