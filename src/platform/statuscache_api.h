/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The status cache's functions, as the library calls them: through a table
 * filled at the first use (platform/loader.h). */
#pragma once

#include <statuscache.h>

namespace tour_platform {

struct StatusCache {
  decltype(&::sc_get_group) sc_get_group;
};

/* The table, loading the status cache on the first call; NULL when it cannot
 * be loaded (logged once). */
const StatusCache *status_cache();

} // namespace tour_platform
