/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The test program's own clock_gettime() and g_usleep() (fake_time.c): the
 * sleeps are recorded instead of slept, and the monotonic clock can be pinned
 * to a stamp that only the recorded sleeps move forward, or made to fail. */
#pragma once

#include <glib.h>
#include <time.h>

G_BEGIN_DECLS

/* Forgets the recorded sleeps, unpins the clock and makes it work again. */
void fake_time_reset(void);
/* Makes CLOCK_MONOTONIC fail with -1 and errno error (0: read it again). */
void fake_time_fail(int error);
/* Pins CLOCK_MONOTONIC at *now. */
void fake_time_pin(const struct timespec *now);
/* The sleeps asked for since the last reset, in order; the first
 * FAKE_TIME_KEPT are kept. */
#define FAKE_TIME_KEPT 4096
guint fake_time_sleep_count(void);
gulong fake_time_sleep(guint i);
guint64 fake_time_slept_us(void);

G_END_DECLS
