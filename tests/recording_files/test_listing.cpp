// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* The list of stored recordings: the regular files whose names the library
 * gives recordings, by number, with their sizes. */
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "recording_fixture.h"

namespace recording_test {
namespace {

using tour_test::write_file;

using ListingTest = RecordingFilesTest;

// Calls the library and returns its answer as pairs of number and size. Both out values start as
// something an empty list would not give, a non-null pointer and a count of -1. The pairs keep the
// library's order, so comparing the result checks the order as well as the content.
std::vector<std::pair<gint32, gint64>> listed() {
  RecordedTourRecording *recordings = reinterpret_cast<RecordedTourRecording *>(1);
  gint32 count = -1;
  EXPECT_EQ(recordedtour_recordings_list(&recordings, &count), RECORDED_TOUR_OK);
  std::vector<std::pair<gint32, gint64>> found;
  for (gint32 i = 0; i < count; i++)
    found.emplace_back(recordings[i].number, recordings[i].size);
  // No recordings must come back as a null pointer, and at least one as an array the caller frees.
  // Comparing the two conditions catches a mismatch in either direction.
  EXPECT_EQ(recordings == nullptr, count == 0);
  g_free(recordings);
  return found;
}

TEST_F(ListingTest, ListsTheRecordingsByNumberWithTheirSizes) {
  EXPECT_TRUE(listed().empty()) << "an empty directory";
  write_file(recording(10), "0123456789");
  write_file(recording(2), "ab");
  write_file(recording(-3), "");
  write_file(recording(G_MAXINT32), "x");
  write_file(recording(G_MININT32), "xy");
  write_file(recording(0), "abc");
  // The order is by value, not by text or creation: 2 comes before 10, though "rectour10" sorts
  // before "rectour2" as a string. An empty recording is still listed, with size 0.
  EXPECT_EQ(listed(), (std::vector<std::pair<gint32, gint64>>{
                          {G_MININT32, 2}, {-3, 0}, {0, 3}, {2, 2}, {10, 10}, {G_MAXINT32, 1}}));
  EXPECT_TRUE(tour_test::log_lines().empty());
}

TEST_F(ListingTest, LeavesOutWhatIsNoRecordingOfTheLibrarys) {
  write_file(recording(4), "four");
  /* Names that "%d" never writes, staging files, the catalogue, temporary
   * files elsewhere. */
  for (const char *name : {"rectour04", "rectour-0", "rectour+4", "rectour 4", "rectour4 ",
                           "rectour", "rectour-", "rectour2147483648", "rectour-2147483649",
                           "rectour4x", "Rectour5", ".rectour4.00000000deadbeef",
                           "recordedtour.conf"})
    write_file(box.etc_dir() + "/" + name, "no");
  // No recording 6 is written, so a 6 in the list could only come from the temporary directory.
  write_file(temp(6), "temporary");
  /* Only regular files, a link to one included. */
  ASSERT_EQ(mkdir(recording(7).c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(recording(8).c_str(), 0600), 0);
  // The target is relative to the link's own directory. The size expected for 9 is the target's 4
  // bytes, not the 8 characters of the link's text.
  ASSERT_EQ(symlink("rectour4", recording(9).c_str()), 0);
  ASSERT_EQ(symlink("nowhere", recording(11).c_str()), 0);
  EXPECT_EQ(listed(), (std::vector<std::pair<gint32, gint64>>{{4, 4}, {9, 4}}));
}

TEST_F(ListingTest, ADirectoryThatCannotBeReadIsAFailure) {
  // rmdir takes only an empty directory, so nothing may be stored before this step.
  ASSERT_EQ(rmdir(box.etc_dir().c_str()), 0);
  RecordedTourRecording *recordings = reinterpret_cast<RecordedTourRecording *>(1);
  gint32 count = -1;
  EXPECT_EQ(recordedtour_recordings_list(&recordings, &count), RECORDED_TOUR_ERROR_FAILED);
  // A failure overwrites both starting values, so a caller that loops over count and frees the
  // pointer does no harm.
  EXPECT_EQ(recordings, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(tour_test::log_lines(),
            std::vector<tour_test::LogLine>({{LOG_ERR, "Failed to list recordings in '" +
                                                           box.etc_dir() +
                                                           "', No such file or directory"}}));
}

} // namespace
} // namespace recording_test
