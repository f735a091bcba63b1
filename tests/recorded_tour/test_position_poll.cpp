// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include <gtest/gtest.h>
#include <syslog.h>

#include <optional>
#include <string>
#include <vector>

#include <ptzsim.h>
#include <statuscache_sim.h>

#include "fake_time.h"
#include "harness/log_capture.h"
#include "harness/sandbox.h"
#include "recordedtour/recorded_tour.h"

namespace {

using tour_test::log_count;

// Checks poll_status_cache() against a simulated status cache: the reads it makes, the sleeps
// between them, the record it fills and the warning it logs on giving up. A test publishes
// positions, arranges for some reads to come up short, calls the function and compares the
// recorded sleeps and log lines. No real time is slept, since fake_time.c takes the sleeps. The
// record starts out with the values below, which no test publishes, so a failed call that wrote to
// it would show.
constexpr RecordedTourPosition UNTOUCHED = {111, 222, 333, 444};

/* Head index's group, as the simulated PTZ control publishes it. */
std::string group_of(guint32 index) {
  char group[PTZSIM_NAME_SIZE];
  return ptzsim_position_group(group, index);
}

// A failed ASSERT leaves only this helper; the calling test records the failure and runs on.
void publish(guint32 index, gint32 pan, gint32 tilt, gint32 zoom) {
  ASSERT_EQ(ptzsim_publish_position(index, pan, tilt, zoom), 0);
}

std::vector<gulong> sleeps() {
  std::vector<gulong> s;
  for (guint i = 0; i < fake_time_sleep_count() && i < FAKE_TIME_KEPT; i++)
    s.push_back(fake_time_sleep(i));
  return s;
}

std::string give_up_line(int tries) {
  return "Failed polling status cache " + std::to_string(tries) +
         " time in a row, giving up";
}

bool same(const RecordedTourPosition &a, const RecordedTourPosition &b) {
  return a.pan == b.pan && a.tilt == b.tilt && a.zoom == b.zoom &&
         a.elapsed_ms == b.elapsed_ms;
}

class PositionPoll : public tour_test::SandboxTest {
protected:
  void SetUp() override {
    // The base set-up comes first, because the store directory below is placed under the sandbox's
    // root.
    SandboxTest::SetUp();
    fake_time_reset();
    ASSERT_EQ(sc_sim_set_store_dir((box.root() + "/statuscache").c_str()), 0);
    // Head 0 has a position before every test, which is why tests that publish nothing expect 100,
    // -200, 3000.
    publish(0, 100, -200, 3000);
  }
  // The fake clock and the store directory belong to the process, not the fixture, and would
  // otherwise leak into the next test.
  void TearDown() override {
    fake_time_reset();
    sc_sim_set_store_dir(nullptr);
  }
  /* Makes the next `reads` polls of head 0 deliver `deliver` entries. */
  void fail_reads(unsigned reads, int deliver = 0) {
    ASSERT_EQ(ptzsim_short_reads(0, reads, deliver), 0);
  }
  RecordedTourPosition pos = UNTOUCHED;
};

TEST_F(PositionPoll, FirstPollSucceedsWithoutSleeping) {
  const guint32 delays[] = {10, 50};
  EXPECT_EQ(poll_status_cache(&pos, nullptr, 3, delays, 2, 0), 0);
  EXPECT_TRUE(same(pos, {100, -200, 3000, 0}));
  EXPECT_EQ(fake_time_sleep_count(), 0u);
  EXPECT_EQ(sc_sim_read_count(group_of(0).c_str()), 1);
  EXPECT_TRUE(tour_test::log_lines().empty());
}

TEST_F(PositionPoll, ReadsTheGroupOfItsIndex) {
  publish(7, 7, 77, 777);
  publish(G_MAXUINT32, -1, G_MININT32, G_MAXINT32);
  EXPECT_EQ(poll_status_cache(&pos, nullptr, 0, nullptr, 0, 7), 0);
  EXPECT_TRUE(same(pos, {7, 77, 777, 0}));
  EXPECT_EQ(poll_status_cache(&pos, nullptr, 0, nullptr, 0, G_MAXUINT32), 0);
  EXPECT_TRUE(same(pos, {-1, G_MININT32, G_MAXINT32, 0}));
  // Set back to the sentinel, as the successful polls above have overwritten it.
  pos = UNTOUCHED;
  EXPECT_EQ(poll_status_cache(&pos, nullptr, 0, nullptr, 0, 8), -1) << "never published";
  EXPECT_TRUE(same(pos, UNTOUCHED));
}

TEST_F(PositionPoll, RetriesOnTheCallersScheduleAndGivesUp) {
  const guint32 ten_fifty[] = {10, 50};
  // The warning gives the sum of the two counts as passed in, not the reads made: 0 and 4 without
  // a delay array give 4 after a single read, and -2 and -1 give -3.
  const struct Case {
    const char *what;
    gint32 fast_tries;
    const guint32 *delays;
    gint32 n_delays;
    unsigned failing_reads;
    gint32 result;
    std::vector<gulong> sleeps;
    std::optional<int> given_up_after; /* the number in the warning */
  } cases[] = {
      {"never delivers", 3, ten_fifty, 2, 1000, -1,
       {100, 100, 100, 10000, 50000}, 5},
      {"no delays despite a count", 0, nullptr, 4, 1000, -1, {}, 4},
      {"negative counts", -2, ten_fifty, -1, 1000, -1, {}, -3},
      {"last slow poll succeeds", 3, ten_fifty, 2, 5, 0,
       {100, 100, 100, 10000, 50000}, std::nullopt},
      {"second quick poll succeeds", 3, ten_fifty, 2, 2, 0, {100, 100},
       std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fake_time_reset();
    tour_test::clear_log();
    // Removed and published anew so that the reads of each case are counted from zero, as the
    // check against its own sleeps needs.
    ASSERT_EQ(ptzsim_remove_position(0), 0);
    publish(0, 1, 2, 3);
    fail_reads(c.failing_reads);
    pos = UNTOUCHED;

    EXPECT_EQ(poll_status_cache(&pos, nullptr, c.fast_tries, c.delays, c.n_delays, 0),
              c.result);
    // There is one read before the first sleep and one after each: three quick and two slow tries
    // make 5 sleeps and 6 reads, so with 5 failing reads the sixth still succeeds.
    EXPECT_EQ(sc_sim_read_count(group_of(0).c_str()),
              static_cast<gint64>(c.sleeps.size() + 1));
    EXPECT_EQ(sleeps(), c.sleeps);
    guint64 total = 0;
    for (gulong s : c.sleeps)
      total += s;
    EXPECT_EQ(fake_time_slept_us(), total);
    if (c.given_up_after) {
      EXPECT_EQ(log_count(LOG_WARNING, give_up_line(*c.given_up_after)), 1);
      EXPECT_EQ(tour_test::log_lines().size(), 1u);
      EXPECT_TRUE(same(pos, UNTOUCHED));
    } else {
      EXPECT_TRUE(tour_test::log_lines().empty());
      EXPECT_TRUE(same(pos, {1, 2, 3, 0}));
    }
  }
}

TEST_F(PositionPoll, AnythingButThreeEntriesIsAFailedPoll) {
  for (int delivered : {0, 1, 2, -1, -7}) {
    SCOPED_TRACE(delivered);
    pos = UNTOUCHED;
    fail_reads(1, delivered);
    EXPECT_EQ(poll_status_cache(&pos, nullptr, 0, nullptr, 0, 0), -1);
    EXPECT_TRUE(same(pos, UNTOUCHED)) << "a failed call leaves the record alone";

    // The same short read again, now with one quick try left: the second read is whole and nothing
    // is logged.
    fail_reads(1, delivered);
    EXPECT_EQ(poll_status_cache(&pos, nullptr, 1, nullptr, 0, 0), 0);
    EXPECT_TRUE(same(pos, {100, -200, 3000, 0}));
  }
  // One line for each of the five delivered counts, all from the calls without a retry.
  EXPECT_EQ(log_count(LOG_WARNING, give_up_line(0)), 5);
}

TEST_F(PositionPoll, ElapsedMillisecondsAreTruncatedAndNeverZero) {
  // The clock stands at 1000.5 s. A difference under a millisecond becomes 1 or -1 by its sign,
  // and no difference at all becomes 1, as 0 is what a call without a start time reports.
  const timespec now = {1000, 500000000};
  const struct {
    timespec start;
    gint32 elapsed_ms;
  } cases[] = {
      {{998, 0}, 2500},          /* 2.5 s */
      {{999, 499000100}, 1000},  /* 1.0009999 s */
      {{1000, 499999999}, 1},    /* 1 ns */
      {{1000, 500000000}, 1},    /* the same moment */
      {{1001, 0}, -500},         /* half a second in the future */
      {{1000, 500000001}, -1},   /* 1 ns in the future */
  };
  for (const auto &c : cases) {
    fake_time_pin(&now);
    EXPECT_EQ(poll_status_cache(&pos, &c.start, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(pos.elapsed_ms, c.elapsed_ms) << c.start.tv_sec << "." << c.start.tv_nsec;
  }
}

TEST_F(PositionPoll, ElapsedTimeIsTakenWhenThePollSucceeds) {
  const timespec start = {50, 0};
  fake_time_pin(&start); /* the fake clock moves only by the sleeps */
  const guint32 delays[] = {10, 50};
  fail_reads(5);
  EXPECT_EQ(poll_status_cache(&pos, &start, 3, delays, 2, 0), 0);
  // The sleeps add up to 3 * 100 + 10000 + 50000 = 60300 us, which is cut to 60 ms.
  EXPECT_EQ(pos.elapsed_ms, 60) << "300 us of quick retries and 60 ms of delays";
}

TEST_F(PositionPoll, LongDelaysAreSleptInPiecesThatFitThirtyTwoBits) {
  const guint32 delays[] = {0, RECORDED_TOUR_MAX_DELAY_MS, RECORDED_TOUR_MAX_DELAY_MS + 1,
                            G_MAXUINT32};
  fail_reads(1000);
  EXPECT_EQ(poll_status_cache(&pos, nullptr, 0, delays, 4, 0), -1);
  const gulong piece = 4294967000ul;
  std::vector<gulong> expected = {0, piece, piece, 1000};
  // 4294967295 ms is 4294967295000 us, that is 1000 pieces of 4294967000 us and a rest of 295000
  // us.
  expected.insert(expected.end(), 1000, piece); /* 4294967295 ms */
  expected.push_back(295000);
  EXPECT_EQ(sleeps(), expected);
  guint64 total = 0;
  for (guint32 d : delays)
    total += guint64{d} * 1000;
  EXPECT_EQ(fake_time_slept_us(), total);
  // One read and then one per delay: the pieces of a long delay are not polled between.
  EXPECT_EQ(sc_sim_read_count(group_of(0).c_str()), 5);
}

TEST(PositionPollDeathTest, NullRecordEndsTheProcess) {
  EXPECT_DEATH(poll_status_cache(nullptr, nullptr, 0, nullptr, 0, 0),
               "recorded_tour.*poll_status_cache.*ret_ptp != NULL");
}

} // namespace
