// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* A call that succeeds has its result on storage: whatever name it renamed
 * into, or removed from, a directory is followed by a flush of that
 * directory before the call returns. */
#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "recording_fixture.h"

namespace recording_test {
namespace {

using tour_test::write_file;

using DurabilityTest = RecordingFilesTest;

// Puts each event on an indented line of its own, in the order recorded, for the failure messages.
// An empty list gives " (none)", so the message still shows that nothing was seen.
std::string joined(const std::vector<std::string> &events) {
  std::string all;
  for (const std::string &e : events)
    all += "\n  " + e;
  return all.empty() ? " (none)" : all;
}

TEST_F(DurabilityTest, EveryChangedDirectoryIsFlushedBeforeSuccess) {
  // The 4 in the name is the number the fourth row gets from the loop below. Moving that row means
  // changing the name with it.
  const std::string stray = box.etc_dir() + "/.rectour4.00000000000000aa";
  // Releases the map and the descriptor itself and hands back the result alone, so a row leaves
  // neither behind for the next one.
  auto new_map = [](gint32 n) {
    void *ptp = nullptr;
    gint32 fd = -1, size = 0;
    gint32 result = get_mmap_of_new_file(&ptp, &fd, &size, n, 4096);
    munmap(ptp, size);
    close(fd);
    return result;
  };
  struct Case {
    const char *what;
    std::function<void(gint32 number)> arrange;
    std::function<gint32(gint32 number)> call;
    // Checked both ways: false demands that the directory saw no change. Creating a file is not
    // counted as one; a rename, an unlink or a removal is.
    bool changes_etc, changes_tmp;
  } cases[] = {
      {"remove_recorded_tour_file",
       [&](gint32 n) { write_file(recording(n), "stored"); },
       [](gint32 n) { return remove_recorded_tour_file(n); }, true, false},
      {"remove_recorded_temp_file", [&](gint32 n) { write_file(temp(n), "temporary"); },
       [](gint32 n) { return remove_recorded_temp_file(n); }, false, true},
      {"get_mmap_of_new_file of a new number", [](gint32) {},
       new_map,
       true, false},
      {"get_mmap_of_new_file of a new number, with a stray to remove",
       [&](gint32) { write_file(stray, "left by a killed writer"); },
       new_map,
       true, false},
      {"get_mmap_of_new_file over a stored recording",
       [&](gint32 n) { write_file(recording(n), "stored"); },
       new_map,
       false, false},
      {"recorded_tour_file_copy", [&](gint32 n) { write_file(temp(n), "a recording"); },
       [&](gint32 n) {
         int source = open(temp(n).c_str(), O_RDONLY);
         gint32 result = recorded_tour_file_copy(n, source);
         close(source);
         return result;
       },
       true, false},
  };
  gint32 number = 0;
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    number++;
    c.arrange(number);
    // Made after arrange and destroyed at the end of each pass, so the events belong to this row's
    // call and the next row starts from the real system calls.
    DirectoryEvents seen;
    ASSERT_EQ(c.call(number), 0);
    const std::string all = joined(seen.events());
    EXPECT_EQ(seen.changes(box.etc_dir()) > 0, c.changes_etc) << all;
    EXPECT_EQ(seen.changes(box.tmp_dir()) > 0, c.changes_tmp) << all;
    for (const std::string &dir : {box.etc_dir(), box.tmp_dir()})
      if (seen.changes(dir) > 0) {
        // The order matters, not the count: change, flush, change has one flush but fails here,
        // because the second change has none after it.
        EXPECT_TRUE(seen.flushed_after_last_change(dir)) << dir << all;
      }
  }
  EXPECT_FALSE(tour_test::file_exists(stray));
}

/* A removal flushes its directory once; where the unlink or that flush
 * fails, the removal is not reported as done, and errno says why. */
int directory_flush_fails(int fd) {
  // Fails every flush whatever the descriptor. No counting is needed as with fail_fsync_at, since
  // a removal makes a single flush, its directory's.
  errno = EIO;
  (void)fd;
  return -1;
}

TEST_F(DurabilityTest, RemovalFlushesItsDirectoryOnceAndReportsAFailedFlush) {
  struct Case {
    const char *what;
    std::function<std::string(gint32)> file;
    gint32 (*remove)(gint32);
    std::string dir;
  } cases[] = {
      {"recording", [&](gint32 n) { return recording(n); }, remove_recorded_tour_file,
       box.etc_dir()},
      {"temporary recording", [&](gint32 n) { return temp(n); }, remove_recorded_temp_file,
       box.tmp_dir()},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    write_file(c.file(1), "data");
    {
      // The block ends the recording before the fake below goes into the same table; the
      // destructor puts the real calls back.
      DirectoryEvents seen;
      EXPECT_EQ(c.remove(1), 0);
      EXPECT_EQ(seen.changes(c.dir), 1);
      EXPECT_EQ(seen.flushes(c.dir), 1) << joined(seen.events());
      // One change and one flush make two, which also rules out events in any other directory.
      EXPECT_EQ(seen.events().size(), 2u) << joined(seen.events());
      // Cleared so that the ENOENT checked below can come only from this second removal.
      errno = 0;
      EXPECT_EQ(c.remove(1), -1) << "nothing left to remove";
      EXPECT_EQ(errno, ENOENT) << "errno says why the unlink failed";
      EXPECT_EQ(seen.flushes(c.dir), 1) << "a failed unlink needs no flush";
    }
    write_file(c.file(2), "data");
    inject().fsync = directory_flush_fails;
    errno = 0;
    EXPECT_EQ(c.remove(2), -1);
    EXPECT_EQ(errno, EIO);
    inject() = tour::file_io::real_syscalls();
    // The unlink comes before the flush, so -1 with EIO still means that the name is gone.
    EXPECT_FALSE(tour_test::file_exists(c.file(2)));
  }
  EXPECT_TRUE(tour_test::log_lines().empty());
}

} // namespace
} // namespace recording_test
