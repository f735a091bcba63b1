// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_utils"

#include <time.h>

#include "base/tour_api.h"
#include "recordedtour/utils.h"

namespace {
constexpr long NSEC_PER_SEC = 1000000000L;
}

TOUR_API gint32 get_time(struct timespec *now) {
  tour_assert(now != NULL);
  if (clock_gettime(CLOCK_MONOTONIC, now) != 0)
    return RECORDED_TOUR_ERROR_FAILED; /* errno as the clock left it */
  return RECORDED_TOUR_OK;
}

// Nanoseconds count only when the seconds are equal, so both stamps need tv_nsec below one second:
// {1, 900000000} against {2, 0} gives -1.
TOUR_API gint32 time_cmp(const struct timespec *a, const struct timespec *b) {
  tour_assert(a != NULL);
  tour_assert(b != NULL);
  if (a->tv_sec != b->tv_sec)
    return a->tv_sec > b->tv_sec ? 1 : -1;
  if (a->tv_nsec != b->tv_nsec)
    return a->tv_nsec > b->tv_nsec ? 1 : -1;
  return 0;
}

TOUR_API void time_sub(struct timespec *a, const struct timespec *b) {
  tour_assert(a != NULL);
  tour_assert(b != NULL);
  a->tv_sec -= b->tv_sec;
  // Borrows a second first, so tv_nsec cannot end negative: {5, 100000000} less {3, 400000000}
  // becomes {1, 700000000}.
  if (a->tv_nsec < b->tv_nsec) {
    a->tv_nsec += NSEC_PER_SEC;
    a->tv_sec -= 1;
  }
  a->tv_nsec -= b->tv_nsec;
}

TOUR_API void time_add(struct timespec *a, const struct timespec *b) {
  tour_assert(a != NULL);
  tour_assert(b != NULL);
  a->tv_sec += b->tv_sec;
  a->tv_nsec += b->tv_nsec;
  // One carry is enough while both inputs hold less than a second of nanoseconds: 600000000 +
  // 700000000 leaves 300000000 and one second more.
  if (a->tv_nsec >= NSEC_PER_SEC) {
    a->tv_nsec -= NSEC_PER_SEC;
    a->tv_sec += 1;
  }
}
