// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_utils"

#include "base/tour_api.h"
#include "recordedtour/errors.h"

/* One text per result value of recordedtour/errors.h. */
TOUR_API const char *recordedtour_result_text(int result) {
  // Each text is a string literal: it stays valid as long as the library is loaded, and the caller
  // must not free it.
  switch (result) {
  case RECORDED_TOUR_OK:
    return "success";
  case RECORDED_TOUR_ERROR_FAILED:
    return "failed";
  case RECORDED_TOUR_ERROR_NO_FREE_SLOT:
    return "no free slot";
  case RECORDED_TOUR_ERROR_ID_TAKEN:
    return "recording id in use";
  case RECORDED_TOUR_ERROR_NO_FREE_ID:
    return "no free recording id";
  case RECORDED_TOUR_ERROR_INVALID_VALUE:
    return "invalid value";
  case RECORDED_TOUR_ERROR_NOT_LOADED:
    return "catalogue does not load";
  case RECORDED_TOUR_ERROR_WRITE_FAILED:
    return "catalogue could not be written";
  case RECORDED_TOUR_ERROR_LOCK_FAILED:
    return "catalogue lock could not be taken";
  case RECORDED_TOUR_ERROR_HOLDS_TOURS:
    return "catalogue holds tours";
  case RECORDED_TOUR_ERROR_OUT_OF_MEMORY:
    return "out of memory";
  case RECORDED_TOUR_ERROR_UNSUPPORTED_SCHEMA_VERSION:
    return "unsupported schema version";
  // Both names stand for one number, so a second case label would not compile, and the text has to
  // name both causes.
  case RECORDED_TOUR_ERROR_FILE_OPERATION: /* and RESPONSE_TOO_LONG */
    return "recording file operation failed, or response too long";
  // Takes in every other int, so a caller may pass an unchecked value, such as 12345, and still
  // gets a printable string rather than NULL.
  default:
    return "unknown result";
  }
}
