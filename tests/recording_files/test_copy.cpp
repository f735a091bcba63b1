// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "recording_fixture.h"

namespace recording_test {
namespace {

using tour_test::log_count;
using tour_test::log_lines;
using tour_test::read_file;
using tour_test::write_file;

using CopyTest = RecordingFilesTest;

std::string pattern(size_t length) {
  std::string s(length, '\0');
  for (size_t i = 0; i < length; i++)
    s[i] = static_cast<char>(i * 7 + i / 1024);
  return s;
}

/* A source file opened read-write, positioned where the test wants it. */
int open_source(const std::string &path, const std::string &content, bool at_end) {
  write_file(path, content);
  int fd = open(path.c_str(), O_RDWR);
  if (at_end)
    lseek(fd, 0, SEEK_END);
  return fd;
}

TEST_F(CopyTest, CopiesTheWholeSourceFromItsStart) {
  struct Case {
    const char *what;
    size_t length;
    bool at_end;
    int earlier_mode; /* an earlier, longer recording of the number; 0: none */
  } cases[] = {
      {"empty source", 0, false, 0},
      {"less than one chunk", 10, false, 0},
      {"chunks and a rest, source at its end", 3 * 1024 + 17, true, 0},
      {"an earlier recording is replaced and its mode kept", 1024, false, 0640},
  };
  mode_t old_umask = umask(077); /* a kept mode must not depend on it */
  gint32 number = 0;
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    number++;
    std::string content = pattern(c.length);
    if (c.earlier_mode) {
      write_file(recording(number), std::string(4096, 'e'));
      chmod(recording(number).c_str(), c.earlier_mode);
    }
    int source = open_source(temp(number), content, c.at_end);
    ASSERT_EQ(recorded_tour_file_copy(number, source), 0);
    EXPECT_EQ(read_file(recording(number)), content);
    EXPECT_EQ(file_mode(recording(number)), c.earlier_mode ? c.earlier_mode : 0600);
    EXPECT_EQ(read_file(temp(number)), content) << "the source changed";
    EXPECT_EQ(fcntl(source, F_GETFD), 0) << "the source was closed";
    close(source);
  }
  umask(old_umask);
  EXPECT_TRUE(staging_files().empty());
  EXPECT_TRUE(log_lines().empty());
}

/* Until the new copy is renamed in, a failure leaves the earlier recording as
 * it was and removes the staging file; after the rename, a failed flush of
 * the directory is reported with the new recording in place. */
TEST_F(CopyTest, FailuresAreReportedAndKeepTheEarlierRecording) {
  const std::string earlier = "an earlier recording";
  const std::string content = pattern(3000);
  struct Case {
    const char *what;
    std::function<int(gint32 number)> arrange; /* gives the source */
    const char *message;
    const std::string *left; /* what the recording file then holds; nullptr: none */
  } cases[] = {
      {"source not readable",
       [&](gint32 n) {
         write_file(temp(n), "data");
         return open(temp(n).c_str(), O_WRONLY);
       },
       "Failed to read recording: 9", &earlier},
      {"staging file cannot be flushed",
       [&](gint32 n) {
         fail_fsync_at(1); /* the staging file's */
         inject().fsync = fsync_failing;
         return open_source(temp(n), content, false);
       },
       "Failed to sync etc file: 5", &earlier},
      {"rename refused",
       [&](gint32 n) {
         inject().rename = rename_refused;
         return open_source(temp(n), content, false);
       },
       "Failed to rename etc file: 30", &earlier},
      {"directory cannot be flushed after the rename",
       [&](gint32 n) {
         fail_fsync_at(2); /* the directory's */
         inject().fsync = fsync_failing;
         return open_source(temp(n), content, false);
       },
       "Failed to sync etc file: 5", &content},
      {"missing directory (last: the others need it)",
       [&](gint32 n) {
         EXPECT_EQ(std::system(("rm -r '" + box.etc_dir() + "'").c_str()), 0);
         return open_source(temp(n), "data", false);
       },
       "Failed to open etc file: 2", nullptr},
  };
  gint32 number = 10;
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    number++;
    tour_test::clear_log();
    write_file(recording(number), earlier);
    int source = c.arrange(number);
    ASSERT_GE(source, 0);
    int before = open_descriptors();
    EXPECT_EQ(recorded_tour_file_copy(number, source), -1);
    inject() = tour::file_io::real_syscalls();
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_EQ(log_count(LOG_ERR, c.message), 1);
    EXPECT_EQ(log_lines().size(), 1u);
    EXPECT_EQ(tour_test::file_exists(recording(number)), c.left != nullptr);
    if (c.left) {
      EXPECT_TRUE(read_file(recording(number)) == *c.left);
    }
    EXPECT_TRUE(staging_files().empty());
    close(source);
  }
}

/* A write cut short by the file size limit is continued; the rest then fails
 * and the copy is reported as failed, not as done, with the earlier recording
 * left as it was. */
TEST_F(CopyTest, ShortWriteContinuesAndItsFailureIsReported) {
  int source = open_source(temp(3), pattern(4096), false);
  write_file(recording(3), "earlier");
  int status = tour_test::run_in_child([&] {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {1500, 1500};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
      return 10;
    if (recorded_tour_file_copy(3, source) != -1)
      return 11;
    if (log_count(LOG_ERR, "Failed to write etc file: 27") != 1)
      return 12;
    return 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file(recording(3)), "earlier");
  EXPECT_TRUE(staging_files().empty());
  close(source);
}

/* Atomic, not volatile sig_atomic_t: the handler runs on the copier's thread
 * and the test's thread reads the count. */
std::atomic<int> signals_seen;
void count_signal(int) { signals_seen.fetch_add(1); }

/* The state letter of a thread of this process ('S' while it sleeps). */
char thread_state(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), {});
  size_t paren = all.rfind(')');
  return paren == std::string::npos || paren + 2 >= all.size() ? '?' : all[paren + 2];
}

/* Runs the copy on a thread of its own and, once that sleeps in a blocking
 * call, interrupts it with a signal whose handler has no SA_RESTART, so the
 * call returns EINTR. */
class InterruptedCopy {
public:
  InterruptedCopy(gint32 number, int source_fd) {
    struct sigaction action = {};
    action.sa_handler = count_signal;
    sigaction(SIGUSR1, &action, &old_);
    signals_seen = 0;
    thread_ = std::thread([this, number, source_fd] {
      tid_ = gettid();
      result_ = recorded_tour_file_copy(number, source_fd);
    });
  }
  /* started: whether the copy has begun, its staging file made */
  void interrupt_when_blocked(const std::function<bool()> &started) {
    for (int i = 0; i < 2000 && (tid_ == 0 || thread_state(tid_) != 'S' || !started());
         i++)
      usleep(1000);
    usleep(20000);
    pthread_kill(thread_.native_handle(), SIGUSR1);
    while (signals_seen == 0)
      usleep(1000);
  }
  gint32 finish() {
    thread_.join();
    sigaction(SIGUSR1, &old_, nullptr);
    return result_;
  }

private:
  struct sigaction old_ = {};
  std::atomic<pid_t> tid_{0};
  gint32 result_ = 1;
  std::thread thread_;
};

/* A read of a source that has no data yet (a pipe) interrupted by a signal
 * is not a failure: the copy goes on and completes. */
TEST_F(CopyTest, InterruptedReadIsRetried) {
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  const std::string content = pattern(5000);
  InterruptedCopy copy(8, pipefd[0]);
  copy.interrupt_when_blocked([&] { return !staging_files().empty(); });
  ASSERT_EQ(write(pipefd[1], content.data(), content.size()),
            static_cast<ssize_t>(content.size()));
  close(pipefd[1]);
  gint32 result = copy.finish();
  close(pipefd[0]);

  EXPECT_EQ(signals_seen, 1);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(read_file(recording(8)), content);
  EXPECT_TRUE(log_lines().empty());
}

/* A write into a regular file is not interrupted in practice, but one that
 * is, or that is cut short, is continued: every byte arrives once. */
int write_calls;
ssize_t write_interrupted_then_short(int fd, const void *buffer, size_t length) {
  switch (++write_calls) {
  case 1:
    errno = EINTR;
    return -1;
  case 2:
    return write(fd, buffer, length / 2);
  default:
    return write(fd, buffer, length);
  }
}

TEST_F(CopyTest, InterruptedAndShortWritesAreContinued) {
  const std::string content = pattern(5000);
  int source = open_source(temp(4), content, false);
  write_calls = 0;
  inject().write = write_interrupted_then_short;
  EXPECT_EQ(recorded_tour_file_copy(4, source), 0);
  inject() = tour::file_io::real_syscalls();
  close(source);
  EXPECT_GT(write_calls, 5);
  EXPECT_TRUE(read_file(recording(4)) == content);
  EXPECT_TRUE(log_lines().empty());
}

} // namespace
} // namespace recording_test
