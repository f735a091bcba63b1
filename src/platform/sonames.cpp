// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include "platform/sonames.h"

#if !defined(TOUR_STATUSCACHE_SONAME) || !defined(TOUR_EVENTBUS_SONAME)
#error "the platform sonames are set by the build (src/platform/CMakeLists.txt)"
#endif

namespace {
// Holds the two library names that the loader asks for through the getters, starting from the
// build's values.
const char *statuscache = TOUR_STATUSCACHE_SONAME;
const char *eventbus = TOUR_EVENTBUS_SONAME;
} // namespace

const char *tour_platform_statuscache_soname(void) { return statuscache; }
const char *tour_platform_eventbus_soname(void) { return eventbus; }

void tour_platform_override_sonames(const char *sc, const char *bus) {
  // The copies are never freed, so a pointer that a getter gave out earlier stays valid after
  // another override.
  if (sc != nullptr)
    statuscache = g_strdup(sc);
  if (bus != nullptr)
    eventbus = g_strdup(bus);
}
