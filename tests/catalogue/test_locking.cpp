// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* The lock around every catalogue operation: across processes through the
 * named semaphore, across the threads of one process through the mutex,
 * through signals during the wait, and after finalize. */
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "catalogue/catalogue_fixture.h"

namespace tour_test {
namespace {

using namespace std::chrono_literals;

/* Another process that holds the catalogue semaphore until released. */
class SemaphoreHolder {
public:
  explicit SemaphoreHolder(const std::string &sem_name) {
    int held[2], release[2];
    if (pipe(held) != 0 || pipe(release) != 0)
      abort();
    fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      sem_t *sem = sem_open(sem_name.c_str(), O_CREAT, 0700, 1);
      if (sem == SEM_FAILED || sem_wait(sem) != 0)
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
  ~SemaphoreHolder() { release(); }

private:
  pid_t pid_ = -1;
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

int semaphore_value(const std::string &name) {
  sem_t *sem = sem_open(name.c_str(), 0);
  if (sem == SEM_FAILED)
    return -1;
  int value = -1;
  sem_getvalue(sem, &value);
  sem_close(sem);
  return value;
}

gint32 set_camera(gint32 slot, gint32 camera) {
  RecordedTourParam p{RECORDED_TOUR_PARAM_CAMERA, camera, "", slot};
  return tour_key_file_recorded_tour_set_param(&p);
}

using Locking = CatalogueTest;

TEST_F(Locking, AnOperationWaitsWhileAnotherProcessHoldsTheSemaphore) {
  generate();
  tour_key_file_init();
  SemaphoreHolder holder(box.sem_name());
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
  SemaphoreHolder holder(box.sem_name());
  Pending set([] { return set_camera(0, 4); });
  bool finished = set.finishes_within(5000ms);
  holder.release();
  EXPECT_TRUE(finished);
  EXPECT_EQ(set.join(), 0);
  EXPECT_EQ(semaphore_value(box.sem_name()), 1) << "the closed handle was not posted";

  tour_key_file_init(); /* and a new init takes the lock again */
  SemaphoreHolder again(box.sem_name());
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
  SemaphoreHolder holder(box.sem_name());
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
  EXPECT_EQ(signals_seen.load(), 5);
  EXPECT_EQ(stored(2, "camera"), "8");
  EXPECT_EQ(semaphore_value(box.sem_name()), 1) << "posted once, after one wait";
}

TEST_F(Locking, FinalizeWaitsForTheOperationInProgress) {
  generate();
  tour_key_file_init();
  SemaphoreHolder holder(box.sem_name());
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
