// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

// The parts of the power-cut test's replay, on logs made by hand: the
// reading of the kernel's log layout, the crash states a log gives and the
// verdicts on them. (The test itself runs in a guest: scripts/powercut.sh.)
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "crash_states.h"
#include "verdict.h"
#include "write_log.h"

namespace {

using namespace powercut;

constexpr std::uint32_t kSector = 512;

LogEntry write_of(std::uint64_t sector, std::uint8_t fill, std::uint64_t flags = 0) {
  LogEntry e;
  e.sector = sector;
  e.sectors = 1;
  e.flags = flags;
  e.data.assign(kSector, fill);
  return e;
}
LogEntry mark_of(const std::string &name) {
  LogEntry e;
  e.flags = kLogMark;
  e.mark = name;
  return e;
}
LogEntry flush() {
  LogEntry e;
  e.flags = kLogFlush;
  return e;
}

std::string save(const std::vector<std::uint8_t> &bytes) {
  char name[] = "/tmp/powercut-log-XXXXXX";
  int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
  return name;
}

// mkfs-like noise, "ready", an operation that writes sector 0 and returns
// before any flush (a missing fsync), then a flush, a FUA write of sector 1, a
// second operation writing sector 2, and a flush.
WriteLog sample_log() {
  WriteLog log;
  log.sector_size = kSector;
  log.entries = {write_of(3, 9), flush(),           mark_of("ready"), mark_of("op1"),
                 write_of(0, 1), flush(),           write_of(1, 2, kLogFua), write_of(2, 3),
                 mark_of("op2"), flush()};
  return log;
}

TEST(PowercutWriteLog, ReadsWhatTheKernelLayoutHolds) {
  WriteLog log = sample_log();
  std::string path = save(encode_write_log(log));
  WriteLog read = read_write_log(path);
  std::remove(path.c_str());
  ASSERT_EQ(read.sector_size, kSector);
  ASSERT_EQ(read.entries.size(), log.entries.size());
  for (std::size_t i = 0; i < log.entries.size(); i++) {
    EXPECT_EQ(read.entries[i].flags, log.entries[i].flags) << i;
    EXPECT_EQ(read.entries[i].sector, log.entries[i].sector) << i;
    EXPECT_EQ(read.entries[i].mark, log.entries[i].mark) << i;
    EXPECT_EQ(read.entries[i].data, log.entries[i].data) << i;
  }
}

TEST(PowercutWriteLog, RefusesWhatIsNoLogOrCutShort) {
  std::vector<std::uint8_t> bytes = encode_write_log(sample_log());
  std::vector<std::uint8_t> wrong = bytes;
  wrong[0] ^= 1;
  std::vector<std::uint8_t> short_log(bytes.begin(), bytes.end() - 100);
  for (const auto &[what, content] : {std::pair{"wrong magic", wrong}, std::pair{"cut short", short_log}}) {
    std::string path = save(content);
    EXPECT_THROW(read_write_log(path), std::runtime_error) << what;
    std::remove(path.c_str());
  }
}

struct Seen {
  std::vector<std::string> marks;
  std::vector<std::uint8_t> sector_bytes;  // the first byte of sectors 0 to 3
};

std::vector<Seen> walk(const WriteLog &log, std::size_t subsets) {
  std::vector<Seen> seen;
  WalkOptions options;
  options.start_mark = "ready";
  options.subsets = subsets;
  walk_crash_states(log, 4 * kSector, options, [&](const CrashState &state, const std::vector<std::uint8_t> &image) {
    Seen s{state.marks, {}};
    for (int i = 0; i < 4; i++) s.sector_bytes.push_back(image[i * kSector]);
    seen.push_back(s);
  });
  return seen;
}

TEST(PowercutCrashStates, CutsBeforeEachFlushAndFuaWithTheUnflushedWritesOrNot) {
  std::vector<Seen> states = walk(sample_log(), 4);
  using Bytes = std::vector<std::uint8_t>;
  using Marks = std::vector<std::string>;
  // The mkfs noise (sector 3) is on the disk from the first state on; the
  // first cut (before the flush after op1) has op1 acknowledged with its
  // write lost or kept; the cut before the FUA write would repeat the state
  // just after the flush and is left out; the last cut has op2's plain
  // write lost or kept, the FUA write always there.
  std::vector<Seen> expected = {
      {Marks{"ready", "op1"}, Bytes{0, 0, 0, 9}},
      {Marks{"ready", "op1"}, Bytes{1, 0, 0, 9}},
      {Marks{"ready", "op1", "op2"}, Bytes{1, 2, 0, 9}},
      {Marks{"ready", "op1", "op2"}, Bytes{1, 2, 3, 9}},
  };
  ASSERT_EQ(states.size(), expected.size());
  for (std::size_t i = 0; i < states.size(); i++) {
    EXPECT_EQ(states[i].marks, expected[i].marks) << "state " << i + 1;
    EXPECT_EQ(states[i].sector_bytes, expected[i].sector_bytes) << "state " << i + 1;
  }
}

TEST(PowercutCrashStates, SubsetsAreBoundedDeterministicAndStartWithNoneEndWithAll) {
  // Few writes: every proper subset, once.
  std::vector<std::vector<bool>> small = choose_subsets(3, 10, 1, 0);
  EXPECT_EQ(small.size(), 8u);
  EXPECT_EQ(small.front(), std::vector<bool>(3, false));
  EXPECT_EQ(small.back(), std::vector<bool>(3, true));
  // Many: none, all and the budget, the same again for the same seed and
  // cut, and another choice for another seed.
  std::vector<std::vector<bool>> large = choose_subsets(30, 6, 7, 12);
  EXPECT_EQ(large.size(), 8u);
  EXPECT_EQ(large, choose_subsets(30, 6, 7, 12));
  EXPECT_NE(large, choose_subsets(30, 6, 8, 12));
  EXPECT_EQ(large.front(), std::vector<bool>(30, false));
  EXPECT_EQ(large.back(), std::vector<bool>(30, true));
  // The first partial ones keep the writes in log order, cut after 1, 2, 3.
  for (std::size_t j = 1; j <= 3; j++) {
    std::vector<bool> prefix(30, false);
    for (std::size_t i = 0; i < j; i++) prefix[i] = true;
    EXPECT_EQ(large[j], prefix);
  }
}

std::vector<Version> three_versions() {
  // The catalogue made by op 1, a slot set by op 2; op 3 stores recording 1,
  // which may show its reservation while under way.
  std::vector<Version> v(4);
  v[0] = {"start", {{"catalogue", "missing"}, {"slot0", "unreadable"}, {"recording1", "absent"}}};
  v[1] = {"init", {{"catalogue", "loads"}, {"slot0", "free"}, {"recording1", "absent"}}};
  v[2] = {"create", {{"catalogue", "loads"}, {"slot0", "id=0"}, {"recording1", "absent"}}};
  v[3] = {"store", {{"catalogue", "loads"}, {"slot0", "id=0"}, {"recording1", "9 bytes"}}};
  v[3].under_way.emplace("recording1", "empty");
  return v;
}

TEST(PowercutVerdict, FindsLosesOrTearsEachAcknowledgedOperation) {
  std::vector<Version> v = three_versions();
  struct Case {
    const char *what;
    std::size_t acked;
    Parts seen;
    std::vector<Outcome> outcomes;  // of ops 1 .. acked + 1
    std::vector<bool> in_flight;
  };
  Outcome F = Outcome::kFound, L = Outcome::kLost, T = Outcome::kTorn;
  const std::vector<Case> cases = {
      {"op 1 done, op 2 not yet", 1, {{"catalogue", "loads"}, {"slot0", "free"}, {"recording1", "absent"}}, {F, F}, {false, true}},
      {"op 2 done while under way", 1, {{"catalogue", "loads"}, {"slot0", "id=0"}, {"recording1", "absent"}}, {F, F}, {false, true}},
      {"op 1 lost", 1, {{"catalogue", "missing"}, {"slot0", "unreadable"}, {"recording1", "absent"}}, {L, F}, {false, true}},
      {"op 1 torn", 1, {{"catalogue", "NUL bytes (540)"}, {"slot0", "free"}, {"recording1", "absent"}}, {T, F}, {false, true}},
      {"op 2 lost", 2, {{"catalogue", "loads"}, {"slot0", "free"}, {"recording1", "absent"}}, {F, L, F}, {false, false, true}},
      {"reservation under way", 2, {{"catalogue", "loads"}, {"slot0", "id=0"}, {"recording1", "empty"}}, {F, F, F}, {false, false, true}},
      {"reservation once returned", 3, {{"catalogue", "loads"}, {"slot0", "id=0"}, {"recording1", "empty"}}, {F, F, T}, {false, false, false}},
      {"torn under way", 2, {{"catalogue", "loads"}, {"slot0", "id=0"}, {"recording1", "4 bytes"}}, {F, F, T}, {false, false, true}},
  };
  for (const Case &c : cases) {
    std::vector<OpVerdict> verdicts = judge(v, c.acked, c.seen);
    ASSERT_EQ(verdicts.size(), c.outcomes.size()) << c.what;
    for (std::size_t i = 0; i < verdicts.size(); i++) {
      EXPECT_EQ(verdicts[i].op, i + 1) << c.what;
      EXPECT_EQ(verdicts[i].outcome, c.outcomes[i]) << c.what << ", op " << i + 1 << ": " << verdicts[i].detail;
      EXPECT_EQ(verdicts[i].in_flight, c.in_flight[i]) << c.what << ", op " << i + 1;
    }
  }
}

TEST(PowercutVerdict, ReadsTheWorkloadsVersionsFile) {
  char name[] = "/tmp/powercut-versions-XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  {
    std::ofstream out(name);
    out << "version 0 before the first operation\ncatalogue\tmissing\n"
        << "version 1 store recording 1\ncatalogue\tloads\nrecording1\t9 bytes\n~recording1\tempty\n";
  }
  std::vector<Version> versions = read_versions(name);
  std::remove(name);
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_EQ(versions[1].label, "store recording 1");
  EXPECT_EQ(versions[1].parts.at("recording1"), "9 bytes");
  EXPECT_EQ(versions[1].under_way.count("recording1"), 1u);
  EXPECT_EQ(changed_parts(versions, 1), (std::vector<std::string>{"catalogue", "recording1"}));
}

}  // namespace
