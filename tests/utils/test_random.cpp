// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include <gtest/gtest.h>
#include <stdlib.h>

#include <set>

#include "recordedtour/utils.h"

namespace {

// With 2000 draws, missing one of six evenly drawn values is practically impossible, so six
// distinct results show that both bounds can come up.
TEST(Random, StaysWithinInclusiveBoundsAndReachesBoth) {
  initialize_random();
  std::set<gint32> seen;
  for (int i = 0; i < 2000; i++) {
    gint32 r = 0;
    get_random(1, 6, &r);
    ASSERT_GE(r, 1);
    ASSERT_LE(r, 6);
    seen.insert(r);
  }
  EXPECT_EQ(seen.size(), 6u);
  gint32 five = 0;
  get_random(5, 5, &five);
  EXPECT_EQ(five, 5);
}

// Seeding twice with 42 replays the same sequence, and 0 to G_MAXINT32 covers all that random()
// returns, so the value must come through unchanged.
TEST(Random, FullPositiveRangeIsTheGeneratorsValue) {
  srandom(42);
  long expected = random();
  srandom(42);
  gint32 r = -1;
  get_random(0, G_MAXINT32, &r);
  EXPECT_EQ(r, expected);
}

TEST(Random, ReversedOrVeryWideBoundsStillGiveANumberInRange) {
  for (int i = 0; i < 200; i++) {
    gint32 r = 0;
    get_random(10, 3, &r);
    ASSERT_GE(r, 3);
    ASSERT_LE(r, 10);
    get_random(G_MININT32, G_MAXINT32, &r); /* width 2^32: must not crash */
    // This range holds 2^31 + 5 values, more than one random() call can tell apart.
    get_random(-5, G_MAXINT32, &r);
    ASSERT_GE(r, -5);
  }
}

TEST(RandomDeathTest, NullResultEndsTheProcess) {
  EXPECT_DEATH(get_random(0, 1, nullptr), "tour_utils.*get_random.*result != NULL");
}

} // namespace
