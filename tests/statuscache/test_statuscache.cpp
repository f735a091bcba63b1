// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <statuscache_sim.h>

#include "harness/sandbox.h"

namespace {

// Publishes values with sc_sim_set_values, reads them back with sc_get_group, and disturbs reads
// with scheduled short ones, checking return values, destinations and read counts. The fixture
// gives each test its own store directory, and its read() fills the destinations with this pattern
// first, so a slot that no delivery wrote can be told from one that got a value. The last tests
// reach the same store from child processes and from several threads.
constexpr int32_t UNTOUCHED = 0x5a5a5a5a;

class StatusCache : public tour_test::SandboxTest {
protected:
  void SetUp() override {
    SandboxTest::SetUp();
    // Needs the sandbox root, so the base SetUp runs first. Setting the path does not create the
    // directory; the test of an unpublished group relies on that.
    store = box.root() + "/statuscache";
    ASSERT_EQ(sc_sim_set_store_dir(store.c_str()), 0);
  }
  // Null drops the directory set above, so the path of a finished test does not stay in force for
  // the process.
  void TearDown() override { sc_sim_set_store_dir(nullptr); }

  /* Reads keys of group into values[] (pre-filled with UNTOUCHED). */
  int read(const char *group, std::vector<const char *> keys,
           std::vector<int32_t> *values) {
    values->assign(keys.size(), UNTOUCHED);
    // Sized once, before any address is taken: growing this vector later would move the entries
    // and leave the pointers in list dangling.
    std::vector<sc_entry> entries(keys.size());
    std::vector<sc_entry *> list;
    for (size_t i = 0; i < keys.size(); i++) {
      entries[i] = {keys[i], SC_TYPE_INT32, &(*values)[i], SC_ENTRY_NO_FLAGS};
      list.push_back(&entries[i]);
    }
    // The call gets no length; the null pointer ends the list.
    list.push_back(nullptr);
    return sc_get_group(group, list.data(), SC_ENTRY_VERSION);
  }

  std::string store;
};

TEST_F(StatusCache, DeliversPublishedValuesAndLeavesMissingKeysAlone) {
  const sc_sim_value values[] = {{"A", 1}, {"B", -2}, {"C", INT32_MAX}};
  ASSERT_EQ(sc_sim_set_values("G0", values, 3), 0);
  std::vector<int32_t> got;
  // Three of four: a missing key is skipped and does not stop the delivery of C after it.
  EXPECT_EQ(read("G0", {"A", "B", "MISSING", "C"}, &got), 3);
  EXPECT_EQ(got, (std::vector<int32_t>{1, -2, UNTOUCHED, INT32_MAX}));

  /* A later publication changes only the keys it names. */
  const sc_sim_value update[] = {{"B", 7}, {"MISSING", INT32_MIN}};
  ASSERT_EQ(sc_sim_set_values("G0", update, 2), 0);
  EXPECT_EQ(read("G0", {"A", "B", "MISSING", "C"}, &got), 4);
  EXPECT_EQ(got, (std::vector<int32_t>{1, 7, INT32_MIN, INT32_MAX}));
  EXPECT_EQ(read("G1", {"A"}, &got), 0) << "other groups are separate";
}

TEST_F(StatusCache, UnpublishedGroupDeliversNothingAndCreatesNothing) {
  std::vector<int32_t> got;
  EXPECT_EQ(read("NEVER", {"A"}, &got), 0);
  EXPECT_EQ(got[0], UNTOUCHED);
  EXPECT_EQ(sc_sim_read_count("NEVER"), 0);
  EXPECT_FALSE(tour_test::file_exists(store)) << "a read must not create the store";
}

TEST_F(StatusCache, EntriesNotInTheFormOfTheValueAreNotDelivered) {
  const sc_sim_value values[] = {{"A", 5}};
  ASSERT_EQ(sc_sim_set_values("G", values, 1), 0);
  int32_t dest = UNTOUCHED;
  struct {
    sc_entry entry;
    const char *what;
  } cases[] = {
      {{"A", 3, &dest, SC_ENTRY_NO_FLAGS}, "another type code"},
      {{"A", SC_TYPE_INT32, &dest, 1}, "unknown flags"},
      {{nullptr, SC_TYPE_INT32, &dest, SC_ENTRY_NO_FLAGS}, "no key"},
      {{"A", SC_TYPE_INT32, nullptr, SC_ENTRY_NO_FLAGS}, "no destination"},
      {{"../A", SC_TYPE_INT32, &dest, SC_ENTRY_NO_FLAGS}, "a malformed key"},
  };
  // The group holds A, so a result of 0 comes from the entry's form alone. A bad entry is not an
  // error of the call, unlike the bad arguments of the next test, which give -1.
  for (auto &c : cases) {
    sc_entry *list[] = {&c.entry, nullptr};
    EXPECT_EQ(sc_get_group("G", list, SC_ENTRY_VERSION), 0) << c.what;
    EXPECT_EQ(dest, UNTOUCHED) << c.what;
  }
}

TEST_F(StatusCache, MalformedArgumentsFailWithEinval) {
  int32_t dest = 0;
  sc_entry entry = {"A", SC_TYPE_INT32, &dest, SC_ENTRY_NO_FLAGS};
  sc_entry *list[] = {&entry, nullptr};
  struct {
    const char *group;
    sc_entry *const *list;
    int version;
  } cases[] = {
      {nullptr, list, SC_ENTRY_VERSION}, {"G", nullptr, SC_ENTRY_VERSION},
      {"G", list, 2},                    {"", list, SC_ENTRY_VERSION},
      {"../G", list, SC_ENTRY_VERSION},  {".G", list, SC_ENTRY_VERSION},
      {"a b", list, SC_ENTRY_VERSION},
  };
  for (const auto &c : cases) {
    // Cleared each round, or EINVAL from the previous case would satisfy the check.
    errno = 0;
    EXPECT_EQ(sc_get_group(c.group, c.list, c.version), -1) << (c.group ? c.group : "NULL");
    EXPECT_EQ(errno, EINVAL);
  }
  const sc_sim_value bad_key[] = {{"x/y", 1}};
  EXPECT_EQ(sc_sim_set_values("G", bad_key, 1), -1);
  EXPECT_EQ(sc_sim_set_values(std::string(256, 'g').c_str(), nullptr, 0), -1);
  EXPECT_EQ(sc_sim_set_store_dir(""), -1);
}

TEST_F(StatusCache, ShortReadsDeliverFewerEntriesThenRecover) {
  const sc_sim_value values[] = {{"A", 1}, {"B", 2}, {"C", 3}};
  ASSERT_EQ(sc_sim_set_values("G", values, 3), 0);
  std::vector<int32_t> got;

  // The arguments are the number of reads affected and the result they give: two reads deliver two
  // entries each, in list order, and the third is full again.
  ASSERT_EQ(sc_sim_short_reads("G", 2, 2), 0);
  EXPECT_EQ(read("G", {"A", "B", "C"}, &got), 2);
  EXPECT_EQ(got, (std::vector<int32_t>{1, 2, UNTOUCHED}));
  EXPECT_EQ(read("G", {"A", "B", "C"}, &got), 2);
  EXPECT_EQ(read("G", {"A", "B", "C"}, &got), 3);

  // A negative result is returned as it is, and nothing is delivered.
  ASSERT_EQ(sc_sim_short_reads("G", 1, -5), 0);
  EXPECT_EQ(read("G", {"A", "B", "C"}, &got), -5);
  EXPECT_EQ(got, (std::vector<int32_t>(3, UNTOUCHED)));

  ASSERT_EQ(sc_sim_short_reads("G", 3, 0), 0);
  ASSERT_EQ(sc_sim_short_reads("G", 0, 0), 0); /* cancelled */
  EXPECT_EQ(read("G", {"A", "B", "C"}, &got), 3);

  // Three reads, then the failed one, then the one after the cancelled schedule: 3 + 1 + 1 = 5.
  // Shortened and failed reads count too.
  EXPECT_EQ(sc_sim_read_count("G"), 5);
  errno = 0;
  EXPECT_EQ(sc_sim_short_reads("NEVER", 1, 0), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(StatusCache, RemovingAGroupDropsValuesScheduleAndCount) {
  const sc_sim_value values[] = {{"A", 1}};
  ASSERT_EQ(sc_sim_set_values("G", values, 1), 0);
  ASSERT_EQ(sc_sim_short_reads("G", 5, 0), 0);
  std::vector<int32_t> got;
  // Uses up one of the five scheduled reads. Four are pending at the removal, and would make the
  // read after republishing return 0 if they survived it.
  read("G", {"A"}, &got);
  ASSERT_EQ(sc_sim_remove_group("G"), 0);
  EXPECT_EQ(sc_sim_remove_group("G"), 0) << "removing an absent group is no error";
  EXPECT_EQ(sc_sim_read_count("G"), 0);
  EXPECT_EQ(read("G", {"A"}, &got), 0);
  ASSERT_EQ(sc_sim_set_values("G", values, 1), 0);
  EXPECT_EQ(read("G", {"A"}, &got), 1) << "the old schedule is gone";
  EXPECT_EQ(sc_sim_read_count("G"), 1);
}

TEST_F(StatusCache, ValuesAndSchedulesAreSharedWithOtherProcesses) {
  int published = tour_test::run_in_child([] {
    const sc_sim_value values[] = {{"PAN", 1234}};
    return sc_sim_set_values("SHARED", values, 1) == 0 &&
                   sc_sim_short_reads("SHARED", 1, 0) == 0
               ? 0
               : 1;
  });
  ASSERT_EQ(published, 0);
  std::vector<int32_t> got;
  EXPECT_EQ(read("SHARED", {"PAN"}, &got), 0) << "the child's schedule applies here";
  EXPECT_EQ(read("SHARED", {"PAN"}, &got), 1);
  EXPECT_EQ(got[0], 1234);

  /* Another process finds the same store through the environment. */
  std::string dir = store;
  int count = tour_test::run_in_child([&] {
    // Clears the explicit directory, so that only the environment variable can lead to the store.
    sc_sim_set_store_dir(nullptr);
    setenv("STATUSCACHE_SIM_DIR", dir.c_str(), 1);
    return static_cast<int>(sc_sim_read_count("SHARED"));
  });
  // Both reads of the parent, including the one that delivered nothing.
  EXPECT_EQ(count, 2);
}

TEST_F(StatusCache, ConcurrentReadersSeeWholeUpdatesAndEveryReadIsCounted) {
  const sc_sim_value first[] = {{"X", 0}, {"Y", 0}};
  ASSERT_EQ(sc_sim_set_values("T", first, 2), 0);
  constexpr int ROUNDS = 200, READERS = 4;
  std::atomic<int> torn{0}, short_reads{0};
  std::vector<std::thread> threads;
  threads.emplace_back([] {
    for (int32_t i = 1; i <= ROUNDS; i++) {
      // Each update keeps Y equal to -X, as does the initial pair of zeros. A reader that mixed
      // two updates, say X = 5 with Y = -4, would add one to torn.
      const sc_sim_value v[] = {{"X", i}, {"Y", -i}};
      sc_sim_set_values("T", v, 2);
    }
  });
  for (int r = 0; r < READERS; r++)
    threads.emplace_back([&] {
      for (int i = 0; i < ROUNDS; i++) {
        int32_t x = 0, y = 0;
        sc_entry ex = {"X", SC_TYPE_INT32, &x, 0}, ey = {"Y", SC_TYPE_INT32, &y, 0};
        sc_entry *list[] = {&ex, &ey, nullptr};
        short_reads += sc_get_group("T", list, SC_ENTRY_VERSION) != 2;
        torn += x != -y;
      }
    });
  for (auto &t : threads)
    t.join();
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(short_reads, 0);
  // 200 rounds by 4 readers make 800; an increment lost between concurrent readers would leave the
  // count lower.
  EXPECT_EQ(sc_sim_read_count("T"), ROUNDS * READERS);
}

} // namespace
