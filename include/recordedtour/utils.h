/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/**
 * @file recordedtour/utils.h
 * @brief Monotonic time stamps, bounded random numbers and the release of
 * typed pointer arrays.
 *
 * Every function runs on the caller's thread, takes no lock, never blocks
 * and logs nothing. get_random() and initialize_random() use the process's
 * random(3) state, which is shared with the rest of the program.
 *
 * **Assertions.** A NULL pointer argument ends the process (abort) with
 * GLib's assertion message naming the expression.
 */
#ifndef RECORDEDTOUR_UTILS_H
#define RECORDEDTOUR_UTILS_H

#include <glib-object.h>

#include <recordedtour/errors.h>

G_BEGIN_DECLS

struct timespec;

/**
 * Reads CLOCK_MONOTONIC.
 *
 * @param now receives the stamp; the caller's, not NULL.
 * @return #RECORDED_TOUR_OK, or #RECORDED_TOUR_ERROR_FAILED (errno says why)
 *         if the clock cannot be read.
 */
gint32 get_time(struct timespec *now);

/**
 * Compares two stamps.
 *
 * @param a a stamp; not NULL.
 * @param b a stamp; not NULL.
 * @return 1 if @p a is later than @p b, -1 if earlier, 0 if equal.
 */
gint32 time_cmp(const struct timespec *a, const struct timespec *b);

/**
 * Subtracts: *a becomes *a - *b. Normalised stamps stay normalised.
 *
 * @param a the minuend and the result; not NULL.
 * @param b the subtrahend; not NULL.
 */
void time_sub(struct timespec *a, const struct timespec *b);

/**
 * Adds: *a becomes *a + *b. Normalised stamps stay normalised.
 *
 * @param a the first term and the result; not NULL.
 * @param b the second term; not NULL.
 */
void time_add(struct timespec *a, const struct timespec *b);

/**
 * Draws a number from @p min to @p max, both included: @p min plus one draw
 * of random() modulo the width, so 0 to G_MAXINT32 gives random() itself.
 * Bounds given the wrong way round are swapped; a width above 2^31 (possible
 * only with a negative @p min) is drawn from two calls of random().
 *
 * @param min    one bound.
 * @param max    the other bound.
 * @param result receives the number; not NULL.
 */
void get_random(gint32 min, gint32 max, gint32 *result);

/** Seeds the generator of get_random() (srandom) with the wall-clock time in
 * seconds. */
void initialize_random(void);

/**
 * Releases every element of @p array, then the array.
 *
 * @param element_type the type of every element: a boxed type (its free
 *                     function), an object type (unref) or G_TYPE_STRING
 *                     (g_free). Another type ends the process.
 * @param array        the array, which this call takes; not NULL, and
 *                     without a free function of its own.
 */
void dbus_gptrarray_free(GType element_type, GPtrArray *array);

G_END_DECLS

#endif
