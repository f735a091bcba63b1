/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Monotonic time stamps, bounded random numbers and release of typed pointer
 * arrays. */
#ifndef RECORDEDTOUR_UTILS_H
#define RECORDEDTOUR_UTILS_H

#include <glib-object.h>

G_BEGIN_DECLS

struct timespec;

/* Reads CLOCK_MONOTONIC into *now. 0, or -1 if the clock cannot be read. */
gint32 get_time(struct timespec *now);
/* 1 if a is later than b, -1 if earlier, 0 if equal. */
gint32 time_cmp(const struct timespec *a, const struct timespec *b);
/* *a becomes *a - *b; normalised stamps stay normalised. */
void time_sub(struct timespec *a, const struct timespec *b);
/* *a becomes *a + *b; normalised stamps stay normalised. */
void time_add(struct timespec *a, const struct timespec *b);
/* Stores a number from min to max (both included) in *result: min plus one
 * draw of random() modulo the width, so 0 to G_MAXINT32 gives random()
 * itself. Bounds given the wrong way round are swapped; a width above 2^31
 * (possible only with a negative min) is drawn from two calls of random(). */
void get_random(gint32 min, gint32 max, gint32 *result);
/* Seeds the generator of get_random with the wall-clock time. */
void initialize_random(void);
/* Releases every element of array (all of element_type: a boxed, object or
 * string type) and then the array. array must not have a free function. */
void dbus_gptrarray_free(GType element_type, GPtrArray *array);

G_END_DECLS

#endif
