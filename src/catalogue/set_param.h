/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The catalogue's write of one value, as the layers above it call it: the
 * work of tour_key_file_recorded_tour_set_param() with its status, so that a
 * caller that logs a failure of its own can tell which causes the catalogue
 * has logged already. Not exported from the shared library. */
#pragma once

#include "base/status.h"
#include "recordedtour/catalogue.h"

/* Stores the value of *param in its slot, as
 * tour_key_file_recorded_tour_set_param() describes. On failure:
 * - RECORDED_TOUR_ERROR_LOCK_FAILED: a wait for the semaphore failed;
 * - RECORDED_TOUR_ERROR_INVALID_VALUE: a code that names no key, a text
 *   value not terminated within its field, or one holding a line break;
 * - RECORDED_TOUR_ERROR_NOT_LOADED: the catalogue did not load;
 * - RECORDED_TOUR_ERROR_WRITE_FAILED: the write was refused for want of a
 *   cross-process lock, or failed.
 * The last two are logged here (tour_catalogue_logged()); the others are
 * not. */
tour::Status tour_catalogue_set_param(const RecordedTourParam *param);

/* Whether the catalogue has logged the failure that it reported with
 * status. */
constexpr bool tour_catalogue_logged(tour::Status status) {
  return status.result() == RECORDED_TOUR_ERROR_NOT_LOADED ||
         status.result() == RECORDED_TOUR_ERROR_WRITE_FAILED;
}
