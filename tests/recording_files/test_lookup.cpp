// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/paths.h"
#include "recording_fixture.h"

namespace recording_test {
namespace {

using tour_test::file_exists;
using tour_test::write_file;

using LookupTest = RecordingFilesTest;

TEST_F(LookupTest, ExistsAndRemovalsWorkOnTheirOwnFileOnly) {
  // With nothing stored, both removals report -1, yet the empty log at the end of the test shows
  // that a missing file is not logged.
  EXPECT_FALSE(recorded_tour_file_exists(5));
  EXPECT_EQ(remove_recorded_tour_file(5), -1);
  EXPECT_EQ(remove_recorded_temp_file(5), -1);

  write_file(recording(5), "r");
  write_file(temp(5), "t");
  EXPECT_TRUE(recorded_tour_file_exists(5));
  // Both files carry number 5 and differ only in their directory, so each removal is followed by a
  // look at the other file or at the name it cleared.
  EXPECT_EQ(remove_recorded_temp_file(5), 0);
  EXPECT_FALSE(file_exists(temp(5)));
  EXPECT_TRUE(file_exists(recording(5)));
  EXPECT_EQ(remove_recorded_tour_file(5), 0);
  EXPECT_FALSE(recorded_tour_file_exists(5));

  // The existence test goes by the name and not by the type, unlike the list of recordings, which
  // leaves directories out.
  ASSERT_EQ(mkdir(recording(6).c_str(), 0700), 0);
  EXPECT_TRUE(recorded_tour_file_exists(6)) << "a directory counts";
  EXPECT_TRUE(tour_test::log_lines().empty());
}

TEST_F(LookupTest, NumbersAreWrittenInPlainDecimal) {
  void *ptp = nullptr;
  gint32 fd = -1, size = 0;
  ASSERT_EQ(get_mmap_of_new_file(&ptp, &fd, &size, -1, 10), 0);
  munmap(ptp, size);
  close(fd);
  // The names are spelled out here so that the check does not depend on the fixture building them
  // the same way.
  EXPECT_TRUE(file_exists(box.etc_dir() + "/rectour-1"));
  EXPECT_TRUE(file_exists(box.tmp_dir() + "/rectour-1"));
  EXPECT_TRUE(recorded_tour_file_exists(-1));

  // G_MININT32 has no positive counterpart in 32 bits, so writing its digits by negating it first
  // would overflow.
  write_file(box.etc_dir() + "/rectour-2147483648", "");
  EXPECT_TRUE(recorded_tour_file_exists(G_MININT32));
  EXPECT_EQ(remove_recorded_tour_file(G_MININT32), 0);
}

/* Directories far longer than any fixed path buffer are used whole. */
TEST_F(LookupTest, LongDirectoriesAreNotTruncated) {
  // Six components of 200 characters and a slash add 1206 characters to each path. Each component
  // stays under the usual limit of 255 for a name, and the whole under Linux's 4096 for a path.
  std::string etc = box.root(), tmp = box.root();
  for (int i = 0; i < 6; i++) {
    etc += "/" + std::string(200, 'e');
    tmp += "/" + std::string(200, 't');
  }
  std::filesystem::create_directories(etc);
  std::filesystem::create_directories(tmp);
  tour_paths_override(etc.c_str(), tmp.c_str(), nullptr);

  void *ptp = nullptr;
  gint32 fd = -1, size = 0;
  ASSERT_EQ(get_mmap_of_new_file(&ptp, &fd, &size, 12345, 64), 0);
  EXPECT_EQ(file_size(tmp + "/rectour12345"), 64);
  // The copy reads through the descriptor, so it has to come before the close.
  EXPECT_EQ(recorded_tour_file_copy(12345, fd), 0);
  munmap(ptp, size);
  close(fd);
  EXPECT_TRUE(recorded_tour_file_exists(12345));
  // The same three variables are filled again, which is why the first map and descriptor are
  // released beforehand.
  ASSERT_EQ(get_mmap_of_existing_file(&ptp, &fd, &size, 12345), 0);
  EXPECT_EQ(size, 64);
  munmap(ptp, size);
  close(fd);
  EXPECT_EQ(remove_recorded_temp_file(12345), 0);
  EXPECT_EQ(remove_recorded_tour_file(12345), 0);
  EXPECT_FALSE(file_exists(etc + "/rectour12345"));
  // Points the library back at the fixture's own directories.
  tour_paths_override(box.etc_dir().c_str(), box.tmp_dir().c_str(), nullptr);
}

} // namespace
} // namespace recording_test
