/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* A caller that only includes the interface: it compiles exactly when the
 * headers accept the caller's width of time_t. */
#include <recordedtour/recordedtour.h>

#include <time.h>

gint32 time_guard_caller(struct timespec *now);
gint32 time_guard_caller(struct timespec *now) { return get_time(now); }
