// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "recording_fixture.h"

namespace recording_test {
namespace {

using tour_test::log_count;
using tour_test::log_lines;
using tour_test::read_file;
using tour_test::write_file;

using NotRegularTest = RecordingFilesTest;

/* A call that blocks ends the test with the case's name instead of hanging
 * it. */
const char *current_case = "";
// Runs as the SIGALRM handler, so it keeps to write and _exit, which are async-signal-safe.
// Buffered output or a normal exit could deadlock on a lock held by the interrupted call.
void blocked(int) {
  const char prefix[] = "blocked in: ";
  (void)!write(STDERR_FILENO, prefix, sizeof prefix - 1);
  (void)!write(STDERR_FILENO, current_case, strlen(current_case));
  (void)!write(STDERR_FILENO, "\n", 1);
  // Ends the whole process at once with a nonzero status, without running destructors or exit
  // handlers.
  _exit(124);
}

// The two links are separate kinds because a read follows the link: what it points to decides
// whether the read succeeds.
enum Kind { FIFO, DIRECTORY, LINK_TO_FILE, LINK_TO_FIFO };

struct Planted {
  const char *name;
  Kind kind;
};

/* What each function gives for what stands at the recording file's name: a
 * write replaces anything but a directory, a read takes only a regular file
 * (through a link too), the test and the removals stay as they are. None of
 * them blocks, and a link's target is never changed. */
TEST_F(NotRegularTest, EveryFunctionReturnsAtOnceAndLeavesLinkTargetsAlone) {
  const std::string victim = box.root() + "/victim";
  const std::string victim_fifo = box.root() + "/victim-fifo";
  const std::string source_path = box.root() + "/source";
  const std::string victim_data = "someone else's data";
  const std::string new_data = "the new recording";
  ASSERT_EQ(mkfifo(victim_fifo.c_str(), 0600), 0);
  write_file(source_path, new_data);
  // One descriptor serves all the copy cases and is not rewound between them. Each successful copy
  // must still give the whole text, so the copy may not depend on the offset an earlier one left.
  int source = open(source_path.c_str(), O_RDONLY);
  ASSERT_GE(source, 0);

  const Planted planted[] = {
      {"FIFO", FIFO},
      {"directory", DIRECTORY},
      {"link to a regular file", LINK_TO_FILE},
      {"link to a FIFO", LINK_TO_FIFO},
  };
  // Gives 0 or -1 like the system calls it wraps. The final -1 makes the caller's assertion fail
  // for a value outside the enum.
  auto plant = [&](Kind kind, const std::string &at) {
    switch (kind) {
    case FIFO:
      return mkfifo(at.c_str(), 0600);
    case DIRECTORY:
      return mkdir(at.c_str(), 0700);
    case LINK_TO_FILE:
      return symlink(victim.c_str(), at.c_str());
    case LINK_TO_FIFO:
      return symlink(victim_fifo.c_str(), at.c_str());
    }
    return -1;
  };

  struct Call {
    const char *name;
    /* Calls the function on number and checks what it did to kind. */
    std::function<void(gint32 number, Kind kind)> run;
  } calls[] = {
      {"get_mmap_of_new_file",
       [&](gint32 n, Kind kind) {
         void *ptp = nullptr;
         gint32 fd = -1, size = 0;
         gint32 result = get_mmap_of_new_file(&ptp, &fd, &size, n, 100);
         // A directory cannot be replaced by the reservation, so the call fails before the
         // temporary file is made, and without a log line.
         if (kind == DIRECTORY) {
           EXPECT_EQ(result, -100);
           EXPECT_TRUE(log_lines().empty());
           EXPECT_FALSE(tour_test::file_exists(temp(n)));
           return;
         }
         ASSERT_EQ(result, 0);
         // Reading the name would follow a link, so this alone does not show that the link was
         // replaced. The check of the victim's bytes after each call does.
         EXPECT_EQ(read_file(recording(n)), std::string(100, '\0'));
         EXPECT_EQ(file_mode(recording(n)), 0600);
         munmap(ptp, size);
         close(fd);
       }},
      {"recorded_tour_file_copy",
       [&](gint32 n, Kind kind) {
         gint32 result = recorded_tour_file_copy(n, source);
         if (kind == DIRECTORY) {
           EXPECT_EQ(result, -1);
           // 21 is EISDIR on Linux.
           EXPECT_EQ(log_count(LOG_ERR, "Failed to open etc file: 21"), 1);
           return;
         }
         EXPECT_EQ(result, 0);
         EXPECT_EQ(read_file(recording(n)), new_data);
         EXPECT_EQ(file_mode(recording(n)), 0600);
       }},
      {"get_mmap_of_existing_file",
       [&](gint32 n, Kind kind) {
         void *ptp = nullptr;
         // The starting values tell the two outcomes apart: a refused file resets fd to -1, while
         // size keeps its -7 because no length was stored.
         gint32 fd = -7, size = -7;
         gint32 result = get_mmap_of_existing_file(&ptp, &fd, &size, n);
         if (kind == LINK_TO_FILE) {
           ASSERT_EQ(result, 0);
           EXPECT_EQ(std::string(static_cast<const char *>(ptp), size), victim_data);
           // Opening a FIFO for reading without O_NONBLOCK waits for a writer. Whatever way the
           // library avoids that wait, the descriptor it hands over must be in ordinary blocking
           // mode.
           EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
           munmap(ptp, size);
           close(fd);
           return;
         }
         EXPECT_EQ(result, -100);
         EXPECT_EQ(fd, -1);
         EXPECT_EQ(size, -7);
         EXPECT_EQ(log_count(LOG_ERR, "Error opening file for reading"), 1);
       }},
      {"recorded_tour_file_exists",
       [&](gint32 n, Kind) { EXPECT_TRUE(recorded_tour_file_exists(n)); }},
      {"remove_recorded_tour_file",
       [&](gint32 n, Kind kind) {
         // Removing a link takes away the link itself and not its target. A directory is refused
         // and stays at the name.
         EXPECT_EQ(remove_recorded_tour_file(n), kind == DIRECTORY ? -1 : 0);
         EXPECT_EQ(tour_test::file_exists(recording(n)), kind == DIRECTORY);
       }},
  };

  // The earlier handler is saved here and put back after the loops, so later tests do not inherit
  // this one.
  struct sigaction action = {}, old_action;
  action.sa_handler = blocked;
  sigaction(SIGALRM, &action, &old_action);
  gint32 number = 0;
  for (const Planted &p : planted) {
    for (const Call &call : calls) {
      std::string what = std::string(call.name) + " with a " + p.name;
      SCOPED_TRACE(what);
      current_case = what.c_str();
      // Each pair of kind and function gets a fresh number, 4 times 5 or 20 in all. What one case
      // leaves behind therefore cannot make the next mkfifo, mkdir or symlink fail because the
      // name is taken.
      number++;
      write_file(victim, victim_data);
      ASSERT_EQ(plant(p.kind, recording(number)), 0);
      tour_test::clear_log();
      // The handler reads current_case, which points into the string what. The alarm is cancelled
      // before that string goes out of scope at the end of the pass.
      alarm(10);
      call.run(number, p.kind);
      alarm(0);
      EXPECT_EQ(read_file(victim), victim_data);
      struct stat st;
      // lstat does not open the FIFO, so this check cannot block.
      ASSERT_EQ(lstat(victim_fifo.c_str(), &st), 0);
      EXPECT_TRUE(S_ISFIFO(st.st_mode));
      if (p.kind == DIRECTORY) {
        ASSERT_EQ(lstat(recording(number).c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
      }
      EXPECT_TRUE(staging_files().empty());
    }
  }
  sigaction(SIGALRM, &old_action, nullptr);
  close(source);
}

/* The temporary file keeps its own rule: whatever stands at its name, a FIFO
 * too, is removed and the file made afresh. */
TEST_F(NotRegularTest, FifoAtTheTemporaryNameIsReplaced) {
  ASSERT_EQ(mkfifo(temp(3).c_str(), 0600), 0);
  void *ptp = nullptr;
  gint32 fd = -1, size = 0;
  // The result is reduced to 0 or 1 for the status. The checks that follow rely on that status and
  // on the file on disk, not on ptp, fd or size.
  int status = run_bounded(10, [&] {
    return get_mmap_of_new_file(&ptp, &fd, &size, 3, 64) == 0 ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  struct stat st;
  // lstat looks at the name itself, so a link to a regular file would not pass as the new file.
  ASSERT_EQ(lstat(temp(3).c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_size, 64);
}

} // namespace
} // namespace recording_test
