/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Writing a whole buffer to a file, through whichever write function the
 * caller's module goes through (its own, or a test's stand-in for it). */
#pragma once

#include <stddef.h>
#include <sys/types.h>

/* The signature of write(2). */
typedef ssize_t (*TourWriteFn)(int fd, const void *buffer, size_t length);

/* Writes all of data[0, length) with write_fn, continuing after a partial
 * write and retrying after a signal. 0, or the error number; a write that
 * makes no progress and reports no error gives EIO. */
int tour_write_all(TourWriteFn write_fn, int fd, const char *data, size_t length);
