// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_utils"

#include <stdlib.h>
#include <time.h>

#include "base/tour_api.h"
#include "recordedtour/utils.h"

/* random() gives 0 to 2^31 - 1. A width up to 2^31 takes the plain remainder
 * of one draw. Bounds given the wrong way round are swapped, and a wider span
 * draws twice, so that every value of it can come out; neither ends the
 * process. */
TOUR_API void get_random(gint32 min, gint32 max, gint32 *result) {
  tour_assert(result != NULL);
  gint64 lo = MIN(min, max);
  gint64 width = (gint64)MAX(min, max) + 1 - lo;
  gint64 r = random();
  if (width > G_GINT64_CONSTANT(0x80000000))
    r = (r << 31) | random();
  *result = (gint32)(lo + r % width);
}

TOUR_API void initialize_random(void) { srandom((unsigned int)time(NULL)); }
