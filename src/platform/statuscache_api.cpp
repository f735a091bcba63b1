// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include "platform/statuscache_api.h"

#include "platform/loader.h"
#include "platform/sonames.h"

/* Undefined weak references: the library needs no status cache to load, and
 * a program that defines these functions itself exports them to the dynamic
 * symbol table (the linker does so for every symbol that a shared library on
 * its command line references), where the lookup in the global scope finds
 * them. */
#pragma weak sc_get_group

namespace tour_platform {
namespace {

__attribute__((used)) void *const references[] = {reinterpret_cast<void *>(&::sc_get_group)};

const char *const functions[] = {"sc_get_group", nullptr};
StatusCache table;
static_assert(sizeof table == (G_N_ELEMENTS(functions) - 1) * sizeof(void *) &&
                  G_N_ELEMENTS(functions) - 1 <= MAX_FUNCTIONS,
              "one function pointer per name");
Library library = {tour_platform_statuscache_soname, functions, &table};

} // namespace

const StatusCache *status_cache() { return resolve(library) ? &table : nullptr; }

} // namespace tour_platform
