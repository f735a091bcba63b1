// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <functional>

#include "recording_fixture.h"

namespace recording_test {
namespace {

using tour_test::log_count;

using ExistingFileTest = RecordingFilesTest;

// Sets the length without writing data, so a file of 2 GiB takes next to no room. A failed ASSERT
// leaves just this helper; the calling test runs on.
void make_sparse(const std::string &path, off_t length) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, length), 0);
  close(fd);
}

/* Every failure gives -100; a descriptor opened on the way is closed and not
 * left in the caller's fd. */
TEST_F(ExistingFileTest, FailuresAreReportedAndCloseTheDescriptor) {
  struct Case {
    const char *what;
    std::function<void(const std::string &path)> arrange;
    const char *message;
    // False means size must keep the value it had before the call. The last row has 2147483648
    // bytes, one more than a gint32 holds, so no length can be stored for it.
    bool size_stored; /* the file's length was stored through size */
  } cases[] = {
      {"no recording", [](const std::string &) {}, "Error opening file for reading", false},
      {"empty recording", [](const std::string &p) { tour_test::write_file(p, ""); },
       "Failed to mmap file", true},
      {"a directory at the path",
       [](const std::string &p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); },
       "Error opening file for reading", false},
      {"a link to a device",
       [](const std::string &p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); },
       "Error opening file for reading", false},
      {"longer than a 32-bit length",
       [](const std::string &p) { make_sparse(p, G_GINT64_CONSTANT(1) << 31); },
       "Failed to mmap file", false},
  };
  gint32 number = 0;
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh number for each row keeps the file, directory or link planted by one out of the way
    // of the next.
    number++;
    tour_test::clear_log();
    c.arrange(recording(number));
    int before = open_descriptors();
    void *ptp = reinterpret_cast<void *>(0x1);
    // Neither start value is a result the checks expect from the call: fd must turn from -7 to -1,
    // and a size still at -7 shows that nothing was stored.
    gint32 fd = -7, size = -7;
    EXPECT_EQ(get_mmap_of_existing_file(&ptp, &fd, &size, number), -100);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_EQ(log_count(LOG_ERR, c.message), 1);
    EXPECT_EQ(tour_test::log_lines().size(), 1u);
    // For the empty recording this expects 0: its length is stored first and the mapping fails
    // afterwards.
    EXPECT_EQ(size, c.size_stored ? file_size(recording(number)) : -7);
  }
}

// The upper limit from the accepted side: 2147483647 bytes map, while one byte more is refused in
// the test above.
TEST_F(ExistingFileTest, LongestRecordingMapsWholly) {
  make_sparse(recording(9), G_MAXINT32);
  void *ptp = nullptr;
  gint32 fd = -1, size = 0;
  ASSERT_EQ(get_mmap_of_existing_file(&ptp, &fd, &size, 9), 0);
  EXPECT_EQ(size, G_MAXINT32);
  // Reads the last byte, at offset 2147483646, to show that the map reaches the end of the file. A
  // hole in a sparse file reads as zero.
  EXPECT_EQ(static_cast<const char *>(ptp)[G_MAXINT32 - 1], 0);
  EXPECT_EQ(mapping_perms(ptp), "r--s");
  munmap(ptp, size);
  close(fd);
}

} // namespace
} // namespace recording_test
