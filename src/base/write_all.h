/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Writing a whole buffer to a file, through whichever write function the
 * caller's module goes through (its own, or a test's stand-in for it). */
#pragma once

#include <stddef.h>
#include <sys/types.h>

#include "base/status.h"

/* The signature of write(2). */
typedef ssize_t (*TourWriteFn)(int fd, const void *buffer, size_t length);

/* Writes all of data[0, length) with write_fn, continuing after a partial
 * write and retrying after a signal. A failed write gives its error number
 * (tour::Status::system); one that makes no progress and reports no error
 * gives EIO. */
tour::Status tour_write_all(TourWriteFn write_fn, int fd, const char *data, size_t length);
