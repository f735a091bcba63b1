// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* A new recording of a number that already has one, cut short or failing at
 * any step, leaves the stored recording as it was: the same file, byte for
 * byte, for a player that maps it afresh and for one that had it mapped all
 * along. */
#include <errno.h>
#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "recording_fixture.h"

namespace recording_test {
namespace {

using tour_test::read_file;
using tour_test::write_file;

/* How far a recorder had come, kept where the test sees it after a kill. */
enum Stage { STARTING, MAPPED, WRITTEN, COPIED, STAGES };
const char *const stage_names[STAGES] = {"starting", "writing through the map", "copying",
                                         "after the copy"};

/* What the rows of one case came to, in memory shared with the child that
 * runs them. */
struct Result {
  int attempts, kept, completed, zeros, other;
  int killed_at[STAGES];
  volatile int stage; /* the recorder's, while it runs */
  char problem[512];  /* the first thing that went wrong */
};

void note(Result *r, const std::string &what) {
  if (r->problem[0] == '\0')
    g_strlcpy(r->problem, what.c_str(), sizeof r->problem);
}

/* The daemon's course of a recording: a new map, the data written through
 * it, the copy, unmap, close and the removal of the temporary file. 0, or the
 * failed call's result. */
gint32 record(gint32 number, const std::string &data, volatile int *stage) {
  void *map = nullptr;
  gint32 fd = -1, size = 0;
  *stage = STARTING;
  gint32 result =
      get_mmap_of_new_file(&map, &fd, &size, number, static_cast<gint32>(data.size()));
  if (result != 0)
    return result;
  *stage = MAPPED;
  memcpy(map, data.data(), data.size());
  *stage = WRITTEN;
  result = recorded_tour_file_copy(number, fd);
  *stage = COPIED;
  munmap(map, static_cast<size_t>(size));
  close(fd);
  (void)remove_recorded_temp_file(number);
  return result;
}

double seconds_since(const struct timespec &start) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec - start.tv_sec) +
         static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
}

pid_t start_recorder(gint32 number, const std::string &data, Result *r) {
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0)
    _exit(record(number, data, &r->stage) == 0 ? 0 : 1);
  return pid;
}

/* Kills recorders of one number at moments spread over the time a whole
 * recording takes, from its start in a new process to the end of its copy
 * (not to the process's exit, which under a sanitizer and an emulator can
 * take longer than the recording itself). */
class Killer {
public:
  /* Times a few whole recordings of scratch, a number of its own. */
  Killer(gint32 scratch, const std::string &data, Result *r) {
    double took[5]; /* not on the heap: the recorders fork from here */
    for (double &t : took) {
      struct timespec start;
      clock_gettime(CLOCK_MONOTONIC, &start);
      r->stage = STARTING;
      pid_t pid = start_recorder(scratch, data, r);
      int status = 0;
      t = -1;
      while (waitpid(pid, &status, WNOHANG) == 0) {
        if (t < 0 && r->stage == COPIED)
          t = seconds_since(start);
        usleep(200);
      }
      if (t < 0)
        t = seconds_since(start);
    }
    std::sort(std::begin(took), std::end(took));
    whole_ = took[2];
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    seed_ = static_cast<unsigned>(now.tv_nsec);
    random_.seed(seed_);
  }
  /* "", or what went wrong. */
  std::string kill_one(gint32 number, const std::string &data, Result *r) {
    r->stage = STARTING;
    pid_t pid = start_recorder(number, data, r);
    if (pid < 0)
      return "fork failed";
    std::uniform_real_distribution<double> moment(0, whole_);
    usleep(static_cast<useconds_t>(moment(random_) * 1e6));
    kill(pid, SIGKILL);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
      return "lost the recorder";
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
      return "a recorder failed without being killed";
    if (WIFSIGNALED(status))
      r->killed_at[r->stage]++;
    return "";
  }
  std::string describe() const {
    return "a whole recording takes " + std::to_string(whole_ * 1e3) + " ms; seed " +
           std::to_string(seed_);
  }

private:
  double whole_ = 0;
  unsigned seed_ = 0;
  std::mt19937 random_;
};

/* Fakes for the system-call table. */
int fallocate_no_room(int, off_t, off_t) { return ENOSPC; }
void *mmap_refused(void *, size_t, int, int, int, off_t) {
  errno = ENOMEM;
  return MAP_FAILED;
}

class FailedRecordingTest : public RecordingFilesTest {
protected:
  /* Which directory a case makes a small filesystem of its own. */
  enum class Full { NONE, TMP, ETC };

  struct Case {
    const char *what;
    Full full;
    int attempts;
    /* Makes one recording of next fail (or, for kills, cut it short); "" or
     * what went wrong. */
    std::function<std::string(gint32 number, const std::string &next, Result *r)> attempt;
  };

  /* An attempt that is to fail with result. */
  static std::function<std::string(gint32, const std::string &, Result *)>
  fails_with(gint32 result, std::function<void(gint32)> arrange = nullptr) {
    return [=](gint32 number, const std::string &next, Result *r) -> std::string {
      if (arrange)
        arrange(number);
      gint32 got = record(number, next, &r->stage);
      tour::file_io::syscalls() = tour::file_io::real_syscalls();
      if (got != result)
        return "the recording gave " + std::to_string(got) + ", not " + std::to_string(result) +
               " (at " + stage_names[r->stage] + ")";
      return "";
    };
  }

  /* What stands at the recording's name instead of stored, or "". */
  std::string changed(gint32 number, const std::string &stored, ino_t inode) const {
    struct stat st;
    if (lstat(recording(number).c_str(), &st) != 0)
      return "the stored recording is gone";
    const std::string now = read_file(recording(number));
    if (now != stored) {
      if (now.find_first_not_of('\0') == std::string::npos)
        return "the stored recording became " + std::to_string(now.size()) + " zero bytes";
      return "the stored recording became " + std::to_string(now.size()) + " other bytes";
    }
    if (st.st_ino != inode)
      return "the stored bytes are in a new file";
    void *map = nullptr;
    gint32 fd = -1, size = 0;
    if (get_mmap_of_existing_file(&map, &fd, &size, number) != 0)
      return "a player cannot map the stored recording";
    const bool same = static_cast<size_t>(size) == stored.size() &&
                      memcmp(map, stored.data(), stored.size()) == 0;
    munmap(map, static_cast<size_t>(size));
    close(fd);
    return same ? "" : "a player mapping it afresh reads other bytes";
  }

  /* Runs the attempts of c against a stored recording that a player has
   * mapped from the start, and checks after each. Runs in a child. */
  int run_attempts(const Case &c, gint32 number, Result *r) {
    const std::string stored = filled(c.full == Full::ETC ? 64 * 1024 : 256 * 1024, 7);
    const std::string next = filled(c.full == Full::NONE ? 1024 * 1024 : 256 * 1024, 8);
    write_file(recording(number), stored);
    struct stat st;
    if (lstat(recording(number).c_str(), &st) != 0)
      return 2;
    ino_t inode = st.st_ino;
    void *held = nullptr;
    gint32 held_fd = -1, held_size = 0;
    if (get_mmap_of_existing_file(&held, &held_fd, &held_size, number) != 0)
      return 3;
    for (int i = 0; i < c.attempts; i++) {
      r->attempts++;
      std::string problem = c.attempt(number, next, r);
      if (!problem.empty()) {
        note(r, problem);
        return 4;
      }
      if (memcmp(held, stored.data(), stored.size()) != 0)
        note(r, "the player's map of the stored recording changed");
      if (read_file(recording(number)) == next) {
        r->completed++; /* a kill after the copy: the new recording, whole */
      } else {
        problem = changed(number, stored, inode);
        if (problem.empty()) {
          r->kept++;
          continue;
        }
        note(r, problem);
        if (problem.find("zero bytes") != std::string::npos)
          r->zeros++;
        else
          r->other++;
      }
      /* the stored recording back for the next attempt */
      (void)remove_recorded_tour_file(number);
      write_file(recording(number), stored);
      if (lstat(recording(number).c_str(), &st) != 0)
        return 5;
      inode = st.st_ino;
    }
    munmap(held, static_cast<size_t>(held_size));
    close(held_fd);
    return 0;
  }

  /* Runs each case in a child of its own (in a private mount namespace for
   * those that need a small filesystem) and checks what its attempts left. */
  void run_cases(const std::vector<Case> &cases) {
    auto *r = static_cast<Result *>(mmap(nullptr, sizeof(Result), PROT_READ | PROT_WRITE,
                                         MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(r, MAP_FAILED);
    gint32 number = 40;
    for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      number++;
      memset(r, 0, sizeof *r);
      std::string why;
      int status;
      if (c.full == Full::NONE) {
        status = tour_test::run_in_child([&] { return run_attempts(c, number, r); });
      } else {
        status = tour_test::run_in_mount_namespace(
            [&] {
              const std::string &dir = c.full == Full::TMP ? box.tmp_dir() : box.etc_dir();
              if (tour_test::mount_tmpfs(dir, c.full == Full::TMP ? 128 * 1024 : 192 * 1024) != 0)
                return 9;
              return run_attempts(c, number, r);
            },
            &why);
        if (status == -1) {
          skipped_.push_back(std::string(c.what) + ": " + why);
          continue;
        }
      }
      EXPECT_EQ(status, 0) << r->problem;
      EXPECT_EQ(r->attempts, c.attempts);
      EXPECT_EQ(r->zeros, 0) << "of " << r->attempts << " attempts: " << r->problem;
      EXPECT_EQ(r->other, 0) << r->problem;
      EXPECT_EQ(r->problem[0], '\0') << r->problem;
      EXPECT_EQ(r->kept + r->completed, r->attempts);
      if (c.attempts > 1) {
        std::string stages;
        for (int s = 0; s < STAGES; s++)
          stages += std::string(s ? ", " : "") + stage_names[s] + " " +
                    std::to_string(r->killed_at[s]);
        RecordProperty("outcomes", std::to_string(r->kept) + " kept, " +
                                       std::to_string(r->completed) + " completed, " +
                                       std::to_string(r->zeros) + " zeros, " +
                                       std::to_string(r->other) + " other");
        RecordProperty("killed_at", stages);
        printf("%s: %d kept, %d completed, %d zeros, %d other; killed while %s\n", c.what,
               r->kept, r->completed, r->zeros, r->other, stages.c_str());
        EXPECT_GE(r->killed_at[MAPPED] + r->killed_at[WRITTEN], c.attempts / 4)
            << "too few kills between the start and the end of the copy";
      }
    }
    munmap(r, sizeof(Result));
  }

  std::vector<std::string> skipped_;
};

TEST_F(FailedRecordingTest, KillsAndFailuresAtEveryStepKeepTheStoredRecording) {
  std::optional<Killer> killer; /* made in the child that runs the kills */
  const std::vector<Case> cases = {
      {"killed at a random moment", Full::NONE, 300,
       [&](gint32 number, const std::string &next, Result *r) -> std::string {
         if (!killer) {
           killer.emplace(number + 1000, next, r);
           printf("%s\n", killer->describe().c_str());
         }
         return killer->kill_one(number, next, r);
       }},
      {"a directory planted at the temporary name", Full::NONE, 1,
       fails_with(-100, [&](gint32 n) { ASSERT_EQ(mkdir(temp(n).c_str(), 0700), 0); })},
      {"the temporary file's blocks cannot be allocated", Full::NONE, 1,
       fails_with(-100, [&](gint32) { inject().posix_fallocate = fallocate_no_room; })},
      {"the new map is refused", Full::NONE, 1,
       fails_with(-100, [&](gint32) { inject().mmap = mmap_refused; })},
      {"the copy cannot flush its file", Full::NONE, 1,
       fails_with(-1,
                  [&](gint32) {
                    fail_fsync_at(1); /* the copy's file: nothing else is flushed before */
                    inject().fsync = fsync_failing;
                  })},
      {"the copy cannot be renamed over the recording", Full::NONE, 1,
       fails_with(-1, [&](gint32) { inject().rename = rename_refused; })},
  };
  run_cases(cases);
}

/* Where /tmp or the recording directory is full, on a filesystem of its
 * own. */
TEST_F(FailedRecordingTest, FullDirectoriesKeepTheStoredRecording) {
  const std::vector<Case> cases = {
      {"no room in the temporary directory", Full::TMP, 1, fails_with(-100)},
      {"no room in the recording directory for the copy", Full::ETC, 1, fails_with(-1)},
  };
  run_cases(cases);
  if (skipped_.size() == cases.size())
    GTEST_SKIP() << skipped_[0];
}

} // namespace
} // namespace recording_test
