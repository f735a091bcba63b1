// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include "platform/eventbus_api.h"

#include "platform/loader.h"
#include "platform/sonames.h"

/* Undefined weak references, for the reason given in statuscache_api.cpp. */
#define TOUR_EVENTBUS_WEAK(f) _Pragma(G_STRINGIFY(weak f))
// Expands one list of function names into weak references, name strings and a table of pointers,
// which the loader fills at the first call of event_bus.
TOUR_EVENTBUS_FUNCTIONS(TOUR_EVENTBUS_WEAK)

namespace tour_platform {
namespace {

#define TOUR_EVENTBUS_REFERENCE(f) reinterpret_cast<void *>(&::f),
__attribute__((used)) void *const references[] = {
    TOUR_EVENTBUS_FUNCTIONS(TOUR_EVENTBUS_REFERENCE)};

#define TOUR_EVENTBUS_NAME(f) #f,
// The loader copies pointers into the table by position, so names and members must keep the same
// order; both come from the one list.
const char *const functions[] = {TOUR_EVENTBUS_FUNCTIONS(TOUR_EVENTBUS_NAME) nullptr};

EventBus table;
// Ten names and the closing null make eleven elements, hence ten pointers, within the limit of 16.
static_assert(sizeof table == (G_N_ELEMENTS(functions) - 1) * sizeof(void *) &&
                  G_N_ELEMENTS(functions) - 1 <= MAX_FUNCTIONS,
              "one function pointer per name");
Library library = {tour_platform_eventbus_soname, functions, &table};

} // namespace

const EventBus *event_bus() { return resolve(library) ? &table : nullptr; }

} // namespace tour_platform
