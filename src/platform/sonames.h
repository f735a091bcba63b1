/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The sonames by which the platform libraries are loaded: a build setting
 * (TOUR_STATUSCACHE_SONAME, TOUR_EVENTBUS_SONAME), which the tests may
 * replace before the first use. */
#pragma once

#include <glib.h>

G_BEGIN_DECLS

const char *tour_platform_statuscache_soname(void);
const char *tour_platform_eventbus_soname(void);

/* Test seam, not exported: replaces the sonames (NULL keeps one). Takes
 * effect only before the library's first use; the strings are copied. */
void tour_platform_override_sonames(const char *statuscache, const char *eventbus);

G_END_DECLS
