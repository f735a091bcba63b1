// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* Writes that fail: every value set, create, delete and generate report it.
 * Real faults where this process can make them (a directory that cannot be
 * written, a full file system, a device that is always full), injected ones
 * for a failure at a chosen write and for a failed close. */
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include "catalogue/catalogue_fixture.h"
#include "catalogue/write_faults.h"

namespace tour_test {
namespace {

class WriteFaults : public CatalogueTest {
protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    fail_file_writes({});
  }
  void TearDown() override {
    fail_file_writes({});
    CatalogueTest::TearDown();
  }
  /* Lines logged for a failed write of the catalogue, whatever the reason. */
  int write_failures() const {
    std::string prefix = "Failed writing to file '" + box.catalogue_path() + "', ";
    int n = 0;
    for (const auto &l : log_lines())
      n += l.priority == LOG_ERR && l.text.size() > prefix.size() &&
           l.text.compare(0, prefix.size(), prefix) == 0;
    return n;
  }
  std::string with_tour() const {
    std::string text = tour_group(0, 3);
    for (int slot = 1; slot < CATALOGUE_SLOTS; slot++)
      text += free_group(slot);
    return text;
  }
  /* The checks every failed rewrite of with_tour() must pass. */
  void expect_writes_refused() {
    RecordedTourParam p{RECORDED_TOUR_PARAM_NAME, 0, "Changed", 0};
    EXPECT_EQ(tour_key_file_recorded_tour_set_param(&p), -1);
    EXPECT_EQ(write_failures(), 1);
    RecordedTourInfo info = sentinel_info();
    EXPECT_EQ(tour_key_file_recorded_tour_fetch_recorded_tour(0, &info), 0);
    EXPECT_STREQ(info.name, "Morning") << "the failed change is gone";

    gint32 slot_io = 0;
    EXPECT_EQ(tour_key_file_recorded_tour_create_recorded_tour(&slot_io, 0), -1);
    EXPECT_EQ(slot_io, 1);
    clear_log();
    EXPECT_EQ(tour_key_file_recorded_tour_delete_recorded_tour(0), -1);
    EXPECT_EQ(write_failures(), 5) << "delete tries every key";
    EXPECT_EQ(catalogue(), with_tour());
  }
};

TEST_F(WriteFaults, AnUnwritableDirectoryFailsEveryChange) {
  put(with_tour());
  std::string why;
  int result = run_with_unwritable_dir(box, [&] {
    expect_writes_refused();
    return child_result();
  }, &why);
  if (result == -1)
    GTEST_SKIP() << why;
  EXPECT_EQ(result, 0);
  EXPECT_EQ(catalogue(), with_tour());
}

TEST_F(WriteFaults, AFullFileSystemFailsEveryChange) {
  std::string why;
  int result = run_in_mount_namespace([&] {
    int err = mount_tmpfs(box.etc_dir(), 64 * 1024);
    if (err != 0) {
      fprintf(stderr, "tmpfs: %s\n", g_strerror(err));
      return 99;
    }
    put(with_tour());
    int filler = open((box.etc_dir() + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    char block[4096] = {};
    while (write(filler, block, sizeof block) > 0) {
    }
    close(filler);
    expect_writes_refused();
    /* Truncating the catalogue frees less than two hundred groups need. */
    EXPECT_FALSE(tour_key_file_generate_new_key_file("recordedtour", 200, kSlotKeys));
    return child_result();
  }, &why);
  if (result == -1)
    GTEST_SKIP() << why;
  EXPECT_EQ(result, 0);
}

TEST_F(WriteFaults, GenerateReportsAFailedWrite) {
  ASSERT_EQ(symlink("/dev/full", box.catalogue_path().c_str()), 0);
  EXPECT_FALSE(tour_key_file_generate_new_key_file("recordedtour", 10, kSlotKeys));
  const char *const none[] = {nullptr};
  EXPECT_TRUE(tour_key_file_generate_new_key_file("recordedtour", 0, none))
      << "nothing to write, nothing failed";
}

TEST_F(WriteFaults, GenerateReportsAFailedClose) {
  fail_next_close_of(box.catalogue_path());
  EXPECT_FALSE(tour_key_file_generate_new_key_file("P", 1, kSlotKeys));
  EXPECT_EQ(catalogue(), "[P0]\nname=\nstatus=\nid=\ncamera=\nloopdelay=\n\n");
  EXPECT_TRUE(tour_key_file_generate_new_key_file("P", 1, kSlotKeys));
}

TEST_F(WriteFaults, AFailedSetLogsThePathAndTheReason) {
  put(with_tour());
  fail_file_writes({1});
  RecordedTourParam p{RECORDED_TOUR_PARAM_CAMERA, 9, "", 0};
  EXPECT_EQ(tour_key_file_recorded_tour_set_param(&p), -1);
  EXPECT_EQ(log_lines(), std::vector<LogLine>({{LOG_ERR, "Failed writing to file '" +
                                                             box.catalogue_path() +
                                                             "', injected fault"}}));
  EXPECT_EQ(tour_key_file_recorded_tour_set_param(&p), 0) << "the next write lands";
  EXPECT_EQ(stored(0, "camera"), "9");
}

TEST_F(WriteFaults, CreateFreesItsSlotAgainWhenItsSecondWriteFails) {
  struct {
    const char *what;
    std::set<int> failing;
    int calls;
    std::optional<std::string> id, loopdelay; /* as stored afterwards */
  } cases[] = {
      {"first write fails", {1}, 1, "", ""},
      {"second write fails, slot freed again", {2}, 3, "", "60"},
      {"second and rollback fail", {2, 3}, 3, "0", ""},
  };
  for (const auto &c : cases) {
    put(tour_group(0, 3) + free_group(1) + free_group(2));
    fail_file_writes(c.failing);
    gint32 slot_io = 0;
    EXPECT_EQ(tour_key_file_recorded_tour_create_recorded_tour(&slot_io, 0), -1) << c.what;
    EXPECT_EQ(slot_io, 1) << c.what << ": the slot stays named";
    EXPECT_EQ(file_write_calls(), c.calls) << c.what;
    EXPECT_EQ(stored(1, "id"), c.id) << c.what;
    EXPECT_EQ(stored(1, "loopdelay"), c.loopdelay) << c.what;

    fail_file_writes({});
    if (c.id != "") {
      EXPECT_EQ(tour_key_file_recorded_tour_delete_recorded_tour(slot_io), 0) << c.what;
    }
    slot_io = 0;
    EXPECT_EQ(tour_key_file_recorded_tour_create_recorded_tour(&slot_io, 0), 0) << c.what;
    EXPECT_EQ(slot_io, 1) << c.what << ": the slot is free again";
  }
}

TEST_F(WriteFaults, DeleteEmptiesWhatItCanAndReportsTheFailure) {
  struct {
    std::set<int> failing;
    std::vector<std::string> left; /* name, status, id, camera, loopdelay */
  } cases[] = {
      {{3}, {"", "", "", "", ""}}, /* the later writes carry the third change */
      {{5}, {"", "", "", "", "60"}},
      {{1, 2, 3, 4, 5}, {"Morning", "stopped", "3", "1", "60"}},
  };
  for (const auto &c : cases) {
    put(tour_group(0, 3));
    fail_file_writes(c.failing);
    EXPECT_EQ(tour_key_file_recorded_tour_delete_recorded_tour(0), -1);
    EXPECT_EQ(file_write_calls(), 5);
    for (int k = 0; k < 5; k++)
      EXPECT_EQ(stored(0, kSlotKeys[k]), c.left[k]) << kSlotKeys[k];
  }
}

} // namespace
} // namespace tour_test
