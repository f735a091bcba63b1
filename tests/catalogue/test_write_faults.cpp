// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* Writes that fail: every value set, create, delete and generate report it
 * and leave the file as it was. Real faults where this process can make them
 * (a directory that cannot be written, a full file system), injected ones
 * for a failure at a chosen write. */
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>

#include <functional>
#include <unistd.h>

#include "catalogue/catalogue_fixture.h"
#include "catalogue/replace_file.h"
#include "catalogue/write_faults.h"

namespace tour_test {
namespace {

// Adds faults to the catalogue fixture. Whatever a test makes fail is undone before and after it,
// so that no fault reaches the next test, even when an assertion ends a test early.
class WriteFaults : public CatalogueTest {
protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    fail_file_writes({});
  }
  void TearDown() override {
    // The real calls have to be back before the base fixture does its own work.
    fail_file_writes({});
    CatalogueTest::TearDown();
  }
  /* Lines logged for a failed write of the catalogue, whatever the reason. */
  int write_failures() const {
    // The prefix ends just before the reason, and a line counts only if something follows it. A
    // message with an empty reason is therefore not taken for a proper report.
    std::string prefix = "Failed writing to file '" + box.catalogue_path() + "', ";
    int n = 0;
    for (const auto &l : log_lines())
      n += l.priority == LOG_ERR && l.text.size() > prefix.size() &&
           l.text.compare(0, prefix.size(), prefix) == 0;
    return n;
  }
  // Slot 0 is the tour "Morning" with id 3 and the other slots are free. It serves both as the
  // file to start with and as the text to compare with afterwards.
  std::string with_tour() const {
    std::string text = tour_group(0, 3);
    for (int slot = 1; slot < CATALOGUE_SLOTS; slot++)
      text += free_group(slot);
    return text;
  }
  /* The checks every failed rewrite of with_tour() must pass. */
  void expect_writes_refused() {
    // The fields are code, int_value, str_value and slot, in that order: the last 0 is the slot,
    // and the 0 before the text is an unused number.
    RecordedTourParam p{RECORDED_TOUR_PARAM_NAME, 0, "Changed", 0};
    EXPECT_EQ(tour_key_file_recorded_tour_set_param(&p), -1);
    EXPECT_EQ(write_failures(), 1);
    // The fetch after the failed set shows that the new name did not stay in the cached copy
    // either.
    RecordedTourInfo info = sentinel_info();
    EXPECT_EQ(tour_key_file_recorded_tour_fetch_recorded_tour(0, &info), 0);
    EXPECT_STREQ(info.name, "Morning") << "the failed change is gone";

    gint32 slot_io = 0;
    // The log is cleared before each further call, so that the count of 1 belongs to that call
    // alone.
    clear_log();
    EXPECT_EQ(tour_key_file_recorded_tour_create_recorded_tour(&slot_io, 0), -1);
    EXPECT_EQ(slot_io, -1) << "a failed create takes no slot";
    EXPECT_EQ(write_failures(), 1);
    clear_log();
    EXPECT_EQ(tour_key_file_recorded_tour_delete_recorded_tour(0), -1);
    EXPECT_EQ(write_failures(), 1);

    clear_log();
    // The two create functions differ on failure: this one leaves the slot as it was, at -7, while
    // the one above sets slot_io to -1.
    gint32 slot = -7;
    EXPECT_EQ(recordedtour_catalogue_create_tour(RECORDEDTOUR_ANY_ID, "New",
                                                 RECORDEDTOUR_STATUS_STOPPED, 1, 60, &slot,
                                                 nullptr),
              RECORDED_TOUR_ERROR_WRITE_FAILED);
    EXPECT_EQ(slot, -7);
    EXPECT_EQ(write_failures(), 1);
    clear_log();
    EXPECT_EQ(recordedtour_catalogue_generate(RECORDEDTOUR_GENERATE_REPLACE),
              RECORDED_TOUR_ERROR_WRITE_FAILED);
    EXPECT_EQ(write_failures(), 1);
    EXPECT_EQ(catalogue(), with_tour());
  }
};

TEST_F(WriteFaults, AnUnwritableDirectoryFailsEveryChange) {
  put(with_tour());
  std::string why;
  // The checks run inside the function handed over, and their outcome comes back through
  // child_result(), which must be 0. A result of -1 means that the directory could not be made
  // unwritable here; the test is then skipped with the reason.
  int result = run_with_unwritable_dir(box, [&] {
    expect_writes_refused();
    return child_result();
  }, &why);
  if (result == -1)
    GTEST_SKIP() << why;
  EXPECT_EQ(result, 0);
  // Looks at the file once more after the run, from outside it.
  EXPECT_EQ(catalogue(), with_tour());
}

TEST_F(WriteFaults, AFullFileSystemFailsEveryChange) {
  std::string why;
  int result = run_in_mount_namespace([&] {
    // The mount hides what the directory held before, so the catalogue has to be put after it. The
    // file system is limited to 64 KiB.
    int err = mount_tmpfs(box.etc_dir(), 64 * 1024);
    if (err != 0) {
      fprintf(stderr, "tmpfs: %s\n", g_strerror(err));
      // Any result other than 0 and -1 would do: a failed mount makes the test fail and does not
      // skip it.
      return 99;
    }
    put(with_tour());
    // The catalogue is already in place, so the filler takes what is left and the catalogue itself
    // is whole. Filled the other way round, put() would have no room.
    int filler = open((box.etc_dir() + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    char block[4096] = {};
    // Goes on until a write takes nothing more. Blocks of 4096 bytes reach 64 KiB after 16 writes
    // at the latest. The filler is closed but not removed, so the space stays taken.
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

TEST_F(WriteFaults, AFailedGenerateKeepsTheOldCatalogue) {
  put(with_tour());
  // The list names the writes that fail, counted from 1 after this call. With {1} the first write
  // fails with ENOSPC and the second is a real one.
  fail_file_writes({1});
  EXPECT_FALSE(tour_key_file_generate_new_key_file("recordedtour", 10, kSlotKeys));
  EXPECT_EQ(file_write_calls(), 1);
  EXPECT_EQ(catalogue(), with_tour());
  const char *const none[] = {nullptr};
  // No groups and no keys give an empty file, which cannot be mistaken for the old catalogue.
  EXPECT_TRUE(tour_key_file_generate_new_key_file("recordedtour", 0, none))
      << "the next write lands";
  EXPECT_EQ(catalogue(), "");
  EXPECT_EQ(log_lines(), std::vector<LogLine>({{LOG_ERR, "Failed writing to file '" +
                                                             box.catalogue_path() + "', " +
                                                             g_strerror(ENOSPC)}}))
      << "the failed generate logs once, the one that lands not at all";
}

TEST_F(WriteFaults, AFailedSetLogsThePathAndTheReason) {
  put(with_tour());
  fail_file_writes({1});
  // The 9 is the camera and the last 0 is the slot.
  RecordedTourParam p{RECORDED_TOUR_PARAM_CAMERA, 9, "", 0};
  EXPECT_EQ(tour_key_file_recorded_tour_set_param(&p), -1);
  EXPECT_EQ(log_lines(), std::vector<LogLine>({{LOG_ERR, "Failed writing to file '" +
                                                             box.catalogue_path() + "', " +
                                                             g_strerror(ENOSPC)}}));
  EXPECT_EQ(tour_key_file_recorded_tour_set_param(&p), 0) << "the next write lands";
  EXPECT_EQ(stored(0, "camera"), "9");
}

TEST_F(WriteFaults, AFailedWholeCreateOrGenerateChangesNothing) {
  const std::string before = tour_group(0, 3) + free_group(1) + free_group(2);
  put(before);
  // Write 1 belongs to the create and write 2 to the generate. If the create tried again after its
  // failure it would use up write 2, and the generate would then succeed.
  fail_file_writes({1, 2});
  gint32 slot = -7, id = -7;
  EXPECT_EQ(recordedtour_catalogue_create_tour(RECORDEDTOUR_ANY_ID, "New",
                                               RECORDEDTOUR_STATUS_STOPPED, 1, 60, &slot, &id),
            RECORDED_TOUR_ERROR_WRITE_FAILED);
  EXPECT_EQ(slot, -7);
  EXPECT_EQ(id, -7);
  EXPECT_EQ(recordedtour_catalogue_generate(RECORDEDTOUR_GENERATE_REPLACE),
            RECORDED_TOUR_ERROR_WRITE_FAILED);
  EXPECT_EQ(file_write_calls(), 2) << "one save each, not repeated";
  EXPECT_EQ(write_failures(), 2) << "each failure logged once";
  EXPECT_EQ(catalogue(), before);
  /* The failed create left nothing in the cached copy: the next one takes
   * the same slot and id. */
  EXPECT_EQ(recordedtour_catalogue_create_tour(RECORDEDTOUR_ANY_ID, "New",
                                               RECORDEDTOUR_STATUS_STOPPED, 1, 60, &slot, &id),
            RECORDED_TOUR_OK);
  // Slot 1 is the first free one. The only tour carries id 3, so the lowest free id is 0.
  EXPECT_EQ(slot, 1);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(catalogue(), tour_group(0, 3) + slot_group(1, "New", "stopped", "0", "1", "60") +
                             free_group(2));
}

TEST_F(WriteFaults, AFailedCreateOrDeleteChangesNothing) {
  const std::string before = tour_group(0, 3) + free_group(1) + free_group(2);
  struct {
    const char *what;
    std::function<gint32(gint32 *slot_io)> call;
  } cases[] = {
      {"create", [](gint32 *slot_io) {
         return tour_key_file_recorded_tour_create_recorded_tour(slot_io, 0);
       }},
      {"delete", [](gint32 *) { return tour_key_file_recorded_tour_delete_recorded_tour(0); }},
  };
  for (const auto &c : cases) {
    // Put back for each case, because the set at the end of the loop leaves camera 7 in slot 2. It
    // comes before the fault is set, so that the failing write is the one of the call under test.
    put(before);
    fail_file_writes({1});
    clear_log();
    gint32 slot_io = 0;
    EXPECT_EQ(c.call(&slot_io), -1) << c.what;
    EXPECT_EQ(file_write_calls(), 1) << c.what << ": one save, not repeated";
    EXPECT_EQ(write_failures(), 1) << c.what;
    EXPECT_EQ(catalogue(), before) << c.what;
    // The delete never touches slot_io, so it keeps its 0.
    EXPECT_EQ(slot_io, c.what == std::string("create") ? -1 : 0) << c.what;

    /* The failed change is not left in the cached copy for a later save. */
    RecordedTourParam p{RECORDED_TOUR_PARAM_CAMERA, 7, "", 2};
    EXPECT_EQ(tour_key_file_recorded_tour_set_param(&p), 0) << c.what;
    EXPECT_EQ(catalogue(), tour_group(0, 3) + free_group(1) +
                               slot_group(2, "", "", "", "7", ""))
        << c.what;
  }
  fail_file_writes({});
  gint32 slot_io = 0;
  put(before);
  EXPECT_EQ(tour_key_file_recorded_tour_create_recorded_tour(&slot_io, 0), 0);
  EXPECT_EQ(slot_io, 1) << "the slot is still free";
}

/* The files that writes left beside the catalogue. */
std::vector<std::string> files_beside(const std::string &dir) {
  // The dot at the end of the prefix leaves out the catalogue itself and matches files named after
  // it with something added.
  std::vector<std::string> names;
  DIR *d = opendir(dir.c_str());
  // A directory that cannot be opened gives an entry and not an empty list, so it does not pass
  // for a directory with nothing left in it.
  if (d == nullptr)
    return {"(no directory)"};
  while (const dirent *e = readdir(d))
    if (g_str_has_prefix(e->d_name, "recordedtour.conf."))
      names.push_back(e->d_name);
  closedir(d);
  return names;
}

/* The steps of a write, each made to fail with EIO, and the last flush. */
int fsync_calls;
// Fails the way a system call does, with errno set and -1 returned, so the writer can log the
// reason from errno.
int fail(int err) {
  errno = err;
  return -1;
}
int open_fails(const char *, int, mode_t) { return fail(EIO); }
int fchmod_fails(int, mode_t) { return fail(EIO); }
ssize_t write_fails(int, const void *, size_t) { return fail(EIO); }
// Only the first flush after fsync_calls is set to 0 fails, which is the one of the file; later
// ones are real.
int file_fsync_fails(int fd) { return ++fsync_calls == 1 ? fail(EIO) : fsync(fd); }
// Picks out the directory by its type and not by counting, so the flush of the file before it is a
// real one. fsync_calls then counts directory flushes alone.
int directory_fsync_fails(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode))
    return fsync(fd);
  fsync_calls++;
  return fail(EIO);
}
// Really closes the file before reporting a failure, so that the test does not leak a descriptor.
int close_fails(int fd) {
  close(fd);
  return fail(EIO);
}
int rename_fails(const char *, const char *) { return fail(EIO); }

TEST_F(WriteFaults, AFailedStepLeavesTheFileAsItWasAndNothingBesideIt) {
  const std::string failed =
      "Failed writing to file '" + box.catalogue_path() + "', " + g_strerror(EIO);
  struct {
    const char *step;
    std::function<void(TourCatalogueCalls &)> make_fail;
    bool write_fails; /* false: the write stands all the same */
  } steps[] = {
      {"open", [](TourCatalogueCalls &c) { c.open = open_fails; }, true},
      {"fchmod", [](TourCatalogueCalls &c) { c.fchmod = fchmod_fails; }, true},
      {"write", [](TourCatalogueCalls &c) { c.write = write_fails; }, true},
      {"fsync of the file", [](TourCatalogueCalls &c) { c.fsync = file_fsync_fails; }, true},
      {"close", [](TourCatalogueCalls &c) { c.close = close_fails; }, true},
      {"rename", [](TourCatalogueCalls &c) { c.rename = rename_fails; }, true},
      {"fsync of the directory, after the rename",
       [](TourCatalogueCalls &c) { c.fsync = directory_fsync_fails; }, false},
  };
  for (const auto &step : steps) {
    // Each step is tried through both ways of writing the catalogue, changing a value and
    // generating it anew.
    for (bool generating : {false, true}) {
      SCOPED_TRACE(std::string(step.step) + (generating ? ", generate" : ", set_param"));
      put(with_tour());
      clear_log();
      // Needed for each round: file_fsync_fails fails only at a count of 1, and the directory case
      // expects exactly 1.
      fsync_calls = 0;
      step.make_fail(tour_catalogue_calls());
      bool ok;
      if (generating) {
        // One group with empty values differs from with_tour(), so a write that lands shows in the
        // file.
        ok = tour_key_file_generate_new_key_file("recordedtour", 1, kSlotKeys);
      } else {
        RecordedTourParam p{RECORDED_TOUR_PARAM_NAME, 0, "Changed", 0};
        ok = tour_key_file_recorded_tour_set_param(&p) == 0;
      }
      // Has to come before the checks and before the next put().
      fail_file_writes({}); /* the real calls again */
      EXPECT_EQ(ok, !step.write_fails);
      if (step.write_fails) {
        EXPECT_EQ(log_lines(), std::vector<LogLine>({{LOG_ERR, failed}}));
        EXPECT_EQ(catalogue(), with_tour());
      } else {
        /* The new catalogue is in place: the change is made, and reported
         * so, with the risk logged. */
        EXPECT_EQ(fsync_calls, 1) << "the directory was flushed";
        EXPECT_EQ(log_lines(),
                  std::vector<LogLine>({{LOG_WARNING, "Failed to sync directory '" +
                                                          box.etc_dir() + "', " +
                                                          g_strerror(EIO) +
                                                          ": the new catalogue is in place "
                                                          "but may not survive a power cut"}}));
        EXPECT_NE(catalogue(), with_tour());
      }
      // Holds for both outcomes: a failed write removes its temporary file, and a write that
      // stands has renamed it.
      EXPECT_EQ(files_beside(box.etc_dir()), std::vector<std::string>());
    }
  }
}

/* A write that takes part of the buffer, or is interrupted by a signal,
 * goes on where it stopped. */
int write_calls_seen;
// Odd calls take at most 7 bytes and even calls are interrupted: 7 bytes, EINTR, 7 bytes and so
// on. The writer has to move on by what was taken and try again after EINTR, or the file would
// come out wrong.
ssize_t write_in_pieces(int fd, const void *buffer, size_t length) {
  if (++write_calls_seen % 2 == 0)
    return fail(EINTR);
  return write(fd, buffer, length < 7 ? length : 7);
}
// A writer that simply tried again after 0 bytes would never end.
ssize_t write_nothing(int, const void *, size_t) { return 0; }

TEST_F(WriteFaults, ShortAndInterruptedWritesGoOnAndAStuckOneFails) {
  put(with_tour());
  tour_catalogue_calls().write = write_in_pieces;
  RecordedTourParam p{RECORDED_TOUR_PARAM_NAME, 0, "Changed", 0};
  EXPECT_EQ(tour_key_file_recorded_tour_set_param(&p), 0);
  // Twenty calls move at most 10 times 7, or 70 bytes, less than the catalogue holds. The count
  // also shows that the replaced call was really used.
  EXPECT_GT(write_calls_seen, 20);
  // The text of the old slot 0 is cut off by its length and the free groups behind it are kept, so
  // the pieces must have joined without a gap or a repeat.
  EXPECT_EQ(catalogue(), tour_group(0, 3, "Changed") + with_tour().substr(tour_group(0, 3).size()));

  // A write of 0 bytes sets no errno, so the EIO in the log is the writer's own choice.
  tour_catalogue_calls().write = write_nothing; /* no progress and no error */
  clear_log();
  p = {RECORDED_TOUR_PARAM_NAME, 0, "Again", 0};
  EXPECT_EQ(tour_key_file_recorded_tour_set_param(&p), -1);
  EXPECT_EQ(log_lines(), std::vector<LogLine>({{LOG_ERR, "Failed writing to file '" +
                                                             box.catalogue_path() + "', " +
                                                             g_strerror(EIO)}}));
  EXPECT_EQ(stored(0, "name"), "Changed");
  EXPECT_EQ(files_beside(box.etc_dir()), std::vector<std::string>());
}

int fchown_refused(int, uid_t, gid_t) { return fail(EPERM); }

/* Root keeps the owner of the file it replaces; a writer that cannot (here:
 * made to fail as any other user would) leaves group and others no access
 * rather than hand it to its own group. */
TEST_F(WriteFaults, TheOwnerIsKeptOrGroupAndOthersLoseAccess) {
  // Only root may give a file to another user, and the test has to do so before each case.
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root, to give the catalogue to another user";
  const uid_t other_uid = 65534; /* nobody */
  const gid_t other_gid = 65534;
  struct {
    const char *what;
    bool refused;
    uid_t uid;
    gid_t gid;
    // The mode expected after the write. In the refused case the file starts as 0644 and ends as
    // 0600, owned by the writer; in the other it keeps its 0640 and its owner.
    mode_t mode;
  } cases[] = {
      {"kept", false, other_uid, other_gid, 0640},
      {"refused", true, geteuid(), getegid(), 0600},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    put(with_tour());
    ASSERT_EQ(chown(box.catalogue_path().c_str(), other_uid, other_gid), 0);
    ASSERT_EQ(chmod(box.catalogue_path().c_str(), c.refused ? 0644 : 0640), 0);
    if (c.refused)
      tour_catalogue_calls().fchown = fchown_refused;
    RecordedTourParam p{RECORDED_TOUR_PARAM_CAMERA, 4, "", 0};
    // Being refused the owner does not fail the write: the value is stored, with tighter access.
    EXPECT_EQ(tour_key_file_recorded_tour_set_param(&p), 0);
    fail_file_writes({});
    struct stat st {};
    ASSERT_EQ(stat(box.catalogue_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.uid);
    EXPECT_EQ(st.st_gid, c.gid);
    // The mask keeps the permission bits and drops the file type that st_mode also carries.
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_EQ(stored(0, "camera"), "4");
  }
}

} // namespace
} // namespace tour_test
