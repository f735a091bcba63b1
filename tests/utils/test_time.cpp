// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include <errno.h>
#include <gtest/gtest.h>
#include <time.h>

#include "fake_time.h"
#include "recordedtour/utils.h"

namespace {

// One table row: the operands a and b, and the value expected in a after the operation.
struct Arith {
  timespec a, b, sum_or_diff;
};

// A negative time keeps its nanoseconds positive: {-1, 500000000} is half a second before zero, so
// it sorts below {0, 0}.
TEST(Time, CompareOrdersBySecondsThenNanoseconds) {
  struct {
    timespec a, b;
    int expected;
  } cases[] = {
      {{5, 0}, {4, 999999999}, 1},
      {{4, 10}, {4, 10}, 0},
      {{4, 10}, {4, 20}, -1},
      {{-1, 500000000}, {0, 0}, -1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(time_cmp(&c.a, &c.b), c.expected) << c.a.tv_sec << "." << c.a.tv_nsec;
    // Swapping the operands must flip the sign exactly, and equal times still give 0.
    EXPECT_EQ(time_cmp(&c.b, &c.a), -c.expected);
  }
}

// In the first row 100 - 200 is negative, so one second is borrowed: 1000000000 - 100 = 999999900
// and 5 - 4 - 1 = 0.
TEST(Time, SubtractBorrowsOnceAndStaysNormalised) {
  const Arith cases[] = {
      {{5, 100}, {4, 200}, {0, 999999900}},
      {{1, 0}, {2, 0}, {-1, 0}},
      {{0, 0}, {0, 500000000}, {-1, 500000000}},
  };
  for (const auto &c : cases) {
    // The result is written over the first operand, so each case works on a copy of its const row.
    timespec a = c.a;
    time_sub(&a, &c.b);
    EXPECT_EQ(a.tv_sec, c.sum_or_diff.tv_sec);
    EXPECT_EQ(a.tv_nsec, c.sum_or_diff.tv_nsec);
  }
}

// Two normalised operands give at most 1999999998 nanoseconds, so a single carry is enough, as the
// second row shows.
TEST(Time, AddCarriesOnce) {
  const Arith cases[] = {
      {{1, 500000000}, {0, 500000000}, {2, 0}},
      {{1, 999999999}, {0, 999999999}, {2, 999999998}},
      {{-1, 500000000}, {0, 400000000}, {-1, 900000000}},
  };
  for (const auto &c : cases) {
    timespec a = c.a;
    time_add(&a, &c.b);
    EXPECT_EQ(a.tv_sec, c.sum_or_diff.tv_sec);
    EXPECT_EQ(a.tv_nsec, c.sum_or_diff.tv_nsec);
  }
}

TEST(Time, GetTimeIsMonotonicAndNormalised) {
  timespec first{}, second{};
  ASSERT_EQ(get_time(&first), 0);
  ASSERT_EQ(get_time(&second), 0);
  // Two quick reads may return the same stamp, hence not strictly later.
  EXPECT_GE(time_cmp(&second, &first), 0);
  EXPECT_GE(first.tv_nsec, 0);
  EXPECT_LT(first.tv_nsec, 1000000000);
}

/* A clock that cannot be read gives the general failure, with errno as the
 * clock set it, and leaves the stamp alone. */
TEST(Time, GetTimeReportsAnUnreadableClockWithItsErrno) {
  const timespec untouched = {7, 8};
  for (const int error : {EINVAL, EPERM}) {
    timespec now = untouched;
    fake_time_fail(error);
    errno = 0;
    const gint32 result = get_time(&now);
    // Saved at once, since the reset and the expectations below may change errno.
    const int seen = errno;
    fake_time_reset();
    EXPECT_EQ(result, RECORDED_TOUR_ERROR_FAILED) << error;
    EXPECT_EQ(seen, error);
    EXPECT_EQ(now.tv_sec, untouched.tv_sec);
    EXPECT_EQ(now.tv_nsec, untouched.tv_nsec);
  }
  timespec now{};
  EXPECT_EQ(get_time(&now), RECORDED_TOUR_OK);
}

TEST(TimeDeathTest, NullArgumentsEndTheProcessNamingTheExpression) {
  timespec t{};
  EXPECT_DEATH(get_time(nullptr), "tour_utils.*get_time.*now != NULL");
  // Both arguments are null, and the message must name a, the first one.
  EXPECT_DEATH(time_cmp(nullptr, nullptr), "time_cmp.*a != NULL");
  EXPECT_DEATH(time_sub(&t, nullptr), "time_sub.*b != NULL");
  EXPECT_DEATH(time_add(nullptr, &t), "time_add.*a != NULL");
}

} // namespace
