// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* The lock around every catalogue operation: across processes through the
 * catalogue lock and the named semaphore, across the threads of one process
 * through the mutex, through signals during the waits, and after finalize;
 * the takeover of a semaphore whose holder died, and never of a live one. */
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "base/paths.h"
#include "base/tour_api.h"
#include "catalogue/catalogue_fixture.h"
#include "catalogue/replace_file.h"

namespace tour_test {
namespace {

using namespace std::chrono_literals;

/* Takes the catalogue lock the way the library does; the descriptor stays
 * open for as long as the lock is to be held. */
int take_catalogue_lock(const std::string &path) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0 || flock(fd, LOCK_EX) != 0)
    return -1;
  return fd;
}

/* Another process that holds the catalogue semaphore until released. Like
 * this library, it takes the catalogue lock first; one that takes only the
 * semaphore is a program built with an older version. */
class SemaphoreHolder {
public:
  enum Kind { kTakesTheLock, kSemaphoreOnly };
  explicit SemaphoreHolder(const Sandbox &box, Kind kind = kTakesTheLock) {
    const std::string sem_name = box.sem_name(), lock_path = lock_file(box);
    int held[2], release[2];
    if (pipe(held) != 0 || pipe(release) != 0)
      abort();
    fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      sem_t *sem = sem_open(sem_name.c_str(), O_CREAT, 0700, 1);
      if (sem == SEM_FAILED)
        _exit(1);
      if (kind == kTakesTheLock && take_catalogue_lock(lock_path) < 0)
        _exit(1);
      if (sem_wait(sem) != 0)
        _exit(1);
      char c = 'h';
      (void)!write(held[1], &c, 1);
      (void)!read(release[0], &c, 1);
      sem_post(sem);
      sem_close(sem);
      _exit(0);
    }
    close(held[1]);
    close(release[0]);
    release_fd_ = release[1];
    char c = 0;
    if (read(held[0], &c, 1) != 1)
      ADD_FAILURE() << "the holder did not take the semaphore";
    close(held[0]);
  }
  void release() {
    if (release_fd_ < 0)
      return;
    char c = 'r';
    (void)!write(release_fd_, &c, 1);
    close(release_fd_);
    release_fd_ = -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  /* As a holder killed inside its operation: the semaphore stays taken. */
  void kill_it() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(release_fd_);
    release_fd_ = -1;
  }
  ~SemaphoreHolder() { release(); }

private:
  pid_t pid_ = -1;
  int release_fd_ = -1;
};

} // namespace

/* This test program holds a library operation inside its rewrite on demand:
 * in a process that has set these, each write of the catalogue first says so
 * on inside_fd, then waits for a byte on release_fd (through the table of
 * the writes' system calls, catalogue/replace_file.h). */
int inside_fd = -1, release_fd = -1;

int stall_inside_rewrite(const char *, const char *, size_t) {
  char c = 'i';
  (void)!write(inside_fd, &c, 1);
  (void)!read(release_fd, &c, 1);
  return 0;
}

namespace {

/* Another process inside a catalogue operation of this library (a set of
 * slot 5's camera), holding its locks until released or killed. With
 * fork_idle_child it first forks a child that never calls the library and
 * lives on until the end of the test. */
class StalledOperation {
public:
  explicit StalledOperation(bool fork_idle_child = false) {
    int inside[2], release[2], idle[2];
    if (pipe(inside) != 0 || pipe(release) != 0 || pipe(idle) != 0)
      abort();
    fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      tour_key_file_init();
      if (fork_idle_child) {
        pid_t child = fork();
        if (child == 0) {
          for (;;)
            pause();
        }
        (void)!write(idle[1], &child, sizeof child);
      }
      inside_fd = inside[1];
      release_fd = release[0];
      tour_catalogue_calls().begin = stall_inside_rewrite;
      _exit(set_camera(5, 77) == 0 ? 0 : 1);
    }
    close(inside[1]);
    close(release[0]);
    close(idle[1]);
    release_fd_ = release[1];
    if (fork_idle_child && read(idle[0], &idle_child_, sizeof idle_child_) != sizeof idle_child_)
      ADD_FAILURE() << "no idle child";
    close(idle[0]);
    char c = 0;
    if (read(inside[0], &c, 1) != 1)
      ADD_FAILURE() << "the operation did not reach its rewrite";
    close(inside[0]);
  }
  void kill_it() { end(SIGKILL); }
  void stop() { kill(pid_, SIGSTOP); }
  void cont() { kill(pid_, SIGCONT); }
  /* Lets the operation finish; its exit status (0: it succeeded). */
  int release() {
    char c = 'r';
    (void)!write(release_fd_, &c, 1);
    return end(0);
  }
  ~StalledOperation() {
    end(SIGKILL);
    if (idle_child_ > 0)
      kill(idle_child_, SIGKILL);
  }

private:
  int end(int signal) {
    if (pid_ < 0)
      return -1;
    if (signal != 0)
      kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    close(release_fd_);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  pid_t pid_ = -1;
  pid_t idle_child_ = -1;
  int release_fd_ = -1;
};

/* A catalogue operation on a thread of its own. */
class Pending {
public:
  explicit Pending(std::function<gint32()> op)
      : thread_([this, op] {
          result_ = op();
          done_ = true;
        }) {}
  ~Pending() { join(); }
  bool done() const { return done_; }
  /* Waits up to the limit for the operation to finish. */
  bool finishes_within(std::chrono::milliseconds limit) const {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done_ && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(1ms);
    return done_;
  }
  gint32 join() {
    if (thread_.joinable())
      thread_.join();
    return result_;
  }
  pthread_t handle() { return thread_.native_handle(); }

private:
  std::atomic<bool> done_{false};
  gint32 result_ = -99;
  std::thread thread_;
};

using Clock = std::chrono::steady_clock;

/* How much later than the takeover bound a waiter may finish. */
constexpr auto kMargin = 3000ms;

using Locking = CatalogueTest;

TEST_F(Locking, AnOperationWaitsWhileAnotherProcessHoldsTheSemaphore) {
  generate();
  tour_key_file_init();
  SemaphoreHolder holder(box);
  Pending set([] { return set_camera(0, 4); });
  EXPECT_FALSE(set.finishes_within(200ms));
  EXPECT_EQ(stored(0, "camera"), "") << "nothing written while waiting";
  holder.release();
  EXPECT_EQ(set.join(), 0);
  EXPECT_EQ(stored(0, "camera"), "4");
  EXPECT_EQ(semaphore_value(box.sem_name()), 1);
}

TEST_F(Locking, AfterFinalizeNothingWaits) {
  generate();
  tour_key_file_init();
  tour_key_file_finalize();
  SemaphoreHolder holder(box);
  Pending set([] { return set_camera(0, 4); });
  bool finished = set.finishes_within(5000ms);
  holder.release();
  EXPECT_TRUE(finished);
  EXPECT_EQ(set.join(), 0);
  EXPECT_EQ(semaphore_value(box.sem_name()), 1) << "the closed handle was not posted";

  tour_key_file_init(); /* and a new init takes the lock again */
  SemaphoreHolder again(box);
  Pending fetch([] {
    RecordedTourInfo info{};
    return tour_key_file_recorded_tour_fetch_recorded_tour(0, &info);
  });
  EXPECT_FALSE(fetch.finishes_within(200ms));
  again.release();
  EXPECT_EQ(fetch.join(), -1) << "a free slot, read once the lock was had";
}

std::atomic<int> signals_seen;
void count_signal(int) { signals_seen++; }

TEST_F(Locking, ASignalDuringTheWaitDoesNotEndIt) {
  struct sigaction action {}, old {};
  action.sa_handler = count_signal; /* no SA_RESTART: sem_wait gives EINTR */
  sigaction(SIGUSR1, &action, &old);
  generate();
  tour_key_file_init();
  SemaphoreHolder holder(box);
  Pending set([] { return set_camera(2, 8); });
  std::this_thread::sleep_for(50ms);
  for (int i = 0; i < 5; i++) {
    pthread_kill(set.handle(), SIGUSR1);
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_FALSE(set.done()) << "the signal ended the wait";
  EXPECT_EQ(stored(2, "camera"), "");
  holder.release();
  EXPECT_EQ(set.join(), 0);
  sigaction(SIGUSR1, &old, nullptr);
#if defined(__SANITIZE_THREAD__)
  /* ThreadSanitizer holds signals back until the lock wait's flock returns,
   * so the five arrive as one. */
  EXPECT_GE(signals_seen.load(), 1);
#else
  EXPECT_EQ(signals_seen.load(), 5);
#endif
  EXPECT_EQ(stored(2, "camera"), "8");
  EXPECT_EQ(semaphore_value(box.sem_name()), 1) << "posted once, after one wait";
}

/* The warning of a takeover after bound_ms, as the waiter logs it. */
std::string takeover_warning(const std::string &sem_name, gint64 bound_ms) {
  return "Semaphore '" + sem_name + "' still taken after " + std::to_string(bound_ms) +
         " ms under the catalogue lock; its holder died inside an operation, taking it over";
}

/* A waiter whose holder died: it finishes after the bound, not before, and
 * not much later; the takeover is logged once, naming the bound it waited,
 * and the semaphore ends at 1. */
void expect_takeover(Pending &waiter, Clock::time_point start, gint64 bound_ms,
                     const std::string &sem_name) {
  bool finished = waiter.finishes_within(std::chrono::milliseconds(bound_ms) + kMargin);
  auto elapsed = Clock::now() - start;
  ASSERT_TRUE(finished) << "the waiter hangs on a semaphore whose holder died";
  EXPECT_EQ(waiter.join(), 0);
  EXPECT_GE(elapsed, std::chrono::milliseconds(bound_ms)) << "taken over early";
  EXPECT_EQ(takeover_warnings(sem_name), 1);
  EXPECT_EQ(log_count(LOG_WARNING, takeover_warning(sem_name, bound_ms)), 1)
      << "the warning names another bound than the one waited";
  EXPECT_EQ(semaphore_value(sem_name), 1);
}

TEST_F(Locking, AHolderKilledInsideAnOperationIsTakenOver) {
  /* The killed holder's forked child lives on until the waiter is done. */
  std::unique_ptr<StalledOperation> op;
  std::unique_ptr<SemaphoreHolder> old;
  struct {
    const char *what;
    std::function<void()> hold_and_die;
  } cases[] = {
      {"an operation of this library, its forked child alive",
       [&] {
         op = std::make_unique<StalledOperation>(true);
         op->kill_it();
       }},
      {"an older library's holder (the semaphore only)",
       [&] {
         old = std::make_unique<SemaphoreHolder>(box, SemaphoreHolder::kSemaphoreOnly);
         old->kill_it();
       }},
  };
  generate();
  tour_key_file_init();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    clear_log();
    c.hold_and_die();
    ASSERT_EQ(semaphore_value(box.sem_name()), 0) << "left taken";
    auto start = Clock::now();
    Pending set([] { return set_camera(0, 4); });
    expect_takeover(set, start, kTestTakeoverMs, box.sem_name());
    EXPECT_EQ(stored(0, "camera"), "4");
    EXPECT_EQ(stored(5, "camera"), "") << "the killed change never landed";
    EXPECT_EQ(set_camera(0, 5), 0) << "and the next operation does not wait";
    EXPECT_EQ(takeover_warnings(box.sem_name()), 1);
    op.reset();
    old.reset();
  }
}

/* The shipped bound, as a value: waiting it out would make the test take
 * five seconds. The takeover itself is shown above with a short bound set
 * through the seam, and every takeover's warning names the bound that
 * tour_takeover_bound_ms() gave the waiter (expect_takeover); here, with
 * the seam reset, that function gives the shipped bound, and a waiter does
 * not take over at once, before the shipped bound. */
TEST_F(Locking, WithoutAShorterBoundAKilledHolderIsTakenOverAfterTheShippedOne) {
  EXPECT_EQ(TOUR_TAKEOVER_BOUND_MS, 5000) << "the bound documented in docs/catalogue.md";
  for (gint64 reset : {gint64{0}, gint64{-1}}) {
    tour_lock_override(nullptr, 250, TRUE);
    EXPECT_EQ(tour_takeover_bound_ms(), 250);
    tour_lock_override(nullptr, reset, TRUE);
    EXPECT_EQ(tour_takeover_bound_ms(), TOUR_TAKEOVER_BOUND_MS) << "reset with " << reset;
  }

  generate();
  tour_key_file_init();
  StalledOperation holder(true);
  holder.kill_it();
  ASSERT_EQ(semaphore_value(box.sem_name()), 0) << "left taken";
  Pending set([] { return set_camera(0, 4); });
  EXPECT_FALSE(set.finishes_within(std::chrono::milliseconds(4 * kTestTakeoverMs)))
      << "taken over long before the shipped bound";
  /* A post ends the wait, as the holder's own would have. */
  sem_t *sem = sem_open(box.sem_name().c_str(), 0);
  ASSERT_NE(sem, SEM_FAILED);
  sem_post(sem);
  sem_close(sem);
  EXPECT_EQ(set.join(), 0);
  EXPECT_EQ(takeover_warnings(box.sem_name()), 0);
  EXPECT_EQ(stored(0, "camera"), "4");
  EXPECT_EQ(semaphore_value(box.sem_name()), 1);
}

TEST_F(Locking, AStoppedHolderIsNeverOvertaken) {
  generate();
  tour_key_file_init();
  StalledOperation holder;
  holder.stop();
  Pending set([] { return set_camera(0, 4); });
  EXPECT_FALSE(set.finishes_within(std::chrono::milliseconds(10 * kTestTakeoverMs)))
      << "overtook a live holder";
  holder.cont();
  EXPECT_FALSE(set.finishes_within(std::chrono::milliseconds(2 * kTestTakeoverMs)));
  EXPECT_EQ(holder.release(), 0);
  EXPECT_EQ(set.join(), 0);
  EXPECT_EQ(takeover_warnings(box.sem_name()), 0);
  EXPECT_EQ(stored(5, "camera"), "77");
  EXPECT_EQ(stored(0, "camera"), "4");
  EXPECT_EQ(semaphore_value(box.sem_name()), 1);
}

TEST_F(Locking, SignalsDoNotStretchTheTakeoverBound) {
  struct sigaction action {}, old {};
  action.sa_handler = count_signal; /* no SA_RESTART */
  sigaction(SIGUSR1, &action, &old);
  constexpr gint64 kBound = 300;
  tour_lock_override(nullptr, kBound, TRUE);
  generate();
  tour_key_file_init();
  SemaphoreHolder(box, SemaphoreHolder::kSemaphoreOnly).kill_it();
  auto start = Clock::now();
  Pending set([] { return set_camera(0, 4); });
  /* Signals every 20 ms for longer than the bound: a wait that began anew
   * after each would not end before they stop. */
  while (!set.done() && Clock::now() - start < 2000ms) {
    pthread_kill(set.handle(), SIGUSR1);
    std::this_thread::sleep_for(20ms);
  }
  auto elapsed = Clock::now() - start;
  EXPECT_EQ(set.join(), 0);
  sigaction(SIGUSR1, &old, nullptr);
  EXPECT_LT(elapsed, 1500ms);
  EXPECT_GE(elapsed, std::chrono::milliseconds(kBound));
  EXPECT_EQ(takeover_warnings(box.sem_name()), 1);
  EXPECT_EQ(log_count(LOG_WARNING, takeover_warning(box.sem_name(), kBound)), 1);
  EXPECT_EQ(semaphore_value(box.sem_name()), 1);
}

TEST_F(Locking, TheDescriptorIsCheckedBeforeEachUse) {
  generate();
  tour_key_file_init();
  tour_key_file_init();
  std::vector<int> fds = fds_open_on(lock_file(box));
  ASSERT_EQ(fds.size(), 1u) << "a repeated init closes the descriptor it replaces";
  EXPECT_EQ(fcntl(fds[0], F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);

  /* A daemon closes every descriptor, and opens something else under the
   * number. */
  close(fds[0]);
  int unrelated = open("/dev/null", O_RDWR);
  ASSERT_EQ(unrelated, fds[0]);
  {
    SemaphoreHolder holder(box);
    Pending set([] { return set_camera(0, 4); });
    EXPECT_FALSE(set.finishes_within(std::chrono::milliseconds(5 * kTestTakeoverMs)))
        << "locked the unrelated file and took the semaphore over";
    holder.release();
    EXPECT_EQ(set.join(), 0);
  }
  EXPECT_EQ(takeover_warnings(box.sem_name()), 0);
  EXPECT_EQ(fds_open_on(lock_file(box)).size(), 1u) << "opened again";
  tour_key_file_finalize();
  EXPECT_TRUE(fds_open_on(lock_file(box)).empty());
  EXPECT_EQ(fcntl(unrelated, F_GETFD), 0) << "the caller's descriptor is left alone";
  close(unrelated);
}

/* What may stand at the lock file's name, made by root or by an operator
 * who can write the catalogue's directory: each is refused, logged once per
 * init, and the operations fall back to the semaphore alone, which still
 * excludes the other processes, without a bound since nothing shows that
 * its holder died. Where the row leaves a file that could be locked, the
 * test holds a lock on it: the operations must not wait for it. */
TEST_F(Locking, ARefusedLockFileLeavesTheSemaphoreAloneWithoutABound) {
  const std::string path = lock_file(box), target = box.root() + "/elsewhere.lock";
  auto file = [](const std::string &at, mode_t mode, uid_t owner) {
    int fd = open(at.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    return fd >= 0 && fchmod(fd, mode) == 0 && fchown(fd, owner, (gid_t)-1) == 0 &&
           close(fd) == 0;
  };
  const uid_t me = geteuid();
  struct {
    const char *what;
    std::function<bool()> plant;
    std::string held; /* the file that the test locks, or "" */
    std::string reason;
    bool needs_root;
  } cases[] = {
      {"a symbolic link to a good lock file",
       [&] { return file(target, 0600, me) && symlink(target.c_str(), path.c_str()) == 0; },
       target, "a symbolic link", false},
      {"a FIFO", [&] { return mkfifo(path.c_str(), 0600) == 0; }, "", "not a regular file",
       false},
      {"a directory", [&] { return mkdir(path.c_str(), 0700) == 0; }, "", "Is a directory",
       false},
      {"another user's file", [&] { return file(path, 0600, 65534); }, path,
       "owned by user 65534", true},
      {"mode 0644", [&] { return file(path, 0644, me); }, path,
       "open to group or others (mode 0644)", false},
      {"mode 0660", [&] { return file(path, 0660, me); }, path,
       "open to group or others (mode 0660)", false},
      {"mode 0604", [&] { return file(path, 0604, me); }, path,
       "open to group or others (mode 0604)", false},
  };
  generate();
  int value = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && me != 0) {
      printf("row \"%s\" skipped: only root can give a file to another user\n", c.what);
      continue;
    }
    tour_key_file_finalize();
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    std::filesystem::remove_all(target, ec);
    ASSERT_TRUE(c.plant()) << g_strerror(errno);
    struct stat planted;
    ASSERT_EQ(lstat(path.c_str(), &planted), 0);
    tour::unique_fd held;
    if (!c.held.empty()) {
      held.reset(open(c.held.c_str(), O_RDONLY | O_CLOEXEC));
      ASSERT_EQ(flock(held.get(), LOCK_EX), 0);
    }
    clear_log();
    tour_key_file_init();
    const std::vector<LogLine> warning{
        {LOG_WARNING, "Failed to open catalogue lock '" + path + "', " + c.reason}};
    EXPECT_EQ(log_lines(), warning);

    Pending set([v = ++value] { return set_camera(0, v); });
    EXPECT_TRUE(set.finishes_within(5000ms)) << "waited for the refused lock file";
    EXPECT_EQ(set.join(), 0);
    EXPECT_EQ(stored(0, "camera"), std::to_string(value)) << "written under the semaphore";
    {
      SemaphoreHolder holder(box, SemaphoreHolder::kSemaphoreOnly);
      Pending waits([v = ++value] { return set_camera(0, v); });
      EXPECT_FALSE(waits.finishes_within(std::chrono::milliseconds(5 * kTestTakeoverMs)))
          << "took the semaphore over without the catalogue lock";
      holder.release();
      EXPECT_EQ(waits.join(), 0);
    }
    EXPECT_EQ(stored(0, "camera"), std::to_string(value));
    EXPECT_EQ(log_lines(), warning) << "once per init, though every operation tries again";
    EXPECT_EQ(semaphore_value(box.sem_name()), 1);
    struct stat after;
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    EXPECT_TRUE(after.st_ino == planted.st_ino && after.st_mode == planted.st_mode &&
                after.st_uid == planted.st_uid)
        << "the library changed what stood at the name";
  }
  tour_key_file_finalize();
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

/* A missing catalogue directory: the lock file cannot be made, which init
 * logs once; the operations try it again, and use it once it can be made. */
TEST_F(Locking, TheLockFileIsMadeOnceItsDirectoryIsThere) {
  const std::string path = lock_file(box);
  std::filesystem::remove_all(box.etc_dir());
  tour_key_file_init();
  EXPECT_EQ(log_lines(),
            std::vector<LogLine>({{LOG_WARNING, "Failed to open catalogue lock '" + path +
                                                    "', No such file or directory"}}));
  EXPECT_EQ(set_camera(0, 1), -1) << "no catalogue";
  std::filesystem::create_directories(box.etc_dir());
  generate();
  EXPECT_EQ(set_camera(0, 2), 0);
  struct stat st;
  ASSERT_EQ(lstat(path.c_str(), &st), 0) << "made at the next operation";
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, (mode_t)0600);
  EXPECT_EQ(st.st_uid, geteuid());
  EXPECT_EQ(log_count(LOG_WARNING, "Failed to open catalogue lock '" + path +
                                       "', No such file or directory"),
            1);
  /* It is the lock now: a holder of it and of the semaphore that dies is
   * taken over. */
  SemaphoreHolder(box).kill_it();
  Pending set([] { return set_camera(0, 3); });
  EXPECT_TRUE(set.finishes_within(std::chrono::milliseconds(kTestTakeoverMs) + kMargin));
  EXPECT_EQ(set.join(), 0);
  EXPECT_EQ(takeover_warnings(box.sem_name()), 1);
}

TEST_F(Locking, FinalizeWaitsForTheOperationInProgress) {
  generate();
  tour_key_file_init();
  SemaphoreHolder holder(box);
  Pending set([] { return set_camera(1, 3); });
  std::this_thread::sleep_for(50ms);
  Pending finalize([] {
    tour_key_file_finalize();
    return 0;
  });
  EXPECT_FALSE(finalize.finishes_within(200ms))
      << "the handle was closed under a waiting operation";
  holder.release();
  EXPECT_EQ(set.join(), 0);
  EXPECT_EQ(finalize.join(), 0);
  EXPECT_EQ(stored(1, "camera"), "3");
  EXPECT_EQ(semaphore_value(box.sem_name()), 1);
}

/* Threads of one process, each on a slot of its own, with and without a
 * semaphore handle: no change of one thread may be lost to another's. */
class ThreadsOfOneProcess : public CatalogueTest,
                            public ::testing::WithParamInterface<bool> {};

TEST_P(ThreadsOfOneProcess, LoseNoChange) {
  generate();
  if (GetParam())
    tour_key_file_init();
  constexpr int kThreads = 4, kRounds = 100;
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([t, &mismatches] {
      for (int i = 0; i < kRounds; i++) {
        mismatches += set_camera(t, i) != 0;
        RecordedTourInfo info{};
        tour_key_file_recorded_tour_fetch_recorded_tour(t, &info);
        mismatches += info.camera != i;
      }
    });
  }
  for (auto &t : threads)
    t.join();
  EXPECT_EQ(mismatches.load(), 0);
  for (int t = 0; t < kThreads; t++)
    EXPECT_EQ(stored(t, "camera"), std::to_string(kRounds - 1)) << t;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, ThreadsOfOneProcess, ::testing::Bool(),
                         [](const auto &info) {
                           return info.param ? "WithSemaphore" : "WithoutSemaphore";
                         });

} // namespace
} // namespace tour_test

