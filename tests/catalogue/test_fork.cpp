// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* fork from any thread: a child forked while another thread is inside a
 * catalogue operation must not inherit the process's catalogue mutex taken,
 * nor the parent's catalogue lock, and its own operations must work. */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "catalogue/catalogue_fixture.h"

namespace tour_test {
namespace {

using namespace std::chrono_literals;

constexpr int kForks = 40;

/* The child's exit status, or -1 when it had not ended within the limit
 * (it is killed then). */
int exit_within(pid_t pid, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  pid_t done;
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(1ms);
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

/* A thread runs catalogue operations in a loop while this one forks
 * children that each run one operation and exit; without init (the mutex
 * alone) and with it (the mutex, the catalogue lock and the semaphore). */
class ForkDuringOperations : public CatalogueTest,
                             public ::testing::WithParamInterface<bool> {};

TEST_P(ForkDuringOperations, EveryChildFinishesItsOwnOperation) {
  generate();
  if (GetParam())
    tour_key_file_init();
  std::atomic<bool> stop{false};
  std::atomic<int> busy_ops{0}, busy_failures{0};
  std::thread busy([&] {
    for (int i = 0; !stop; i++) {
      busy_failures += set_camera(0, i) != 0;
      RecordedTourInfo info{};
      tour_key_file_recorded_tour_fetch_recorded_tour(0, &info);
      busy_ops++;
    }
  });
  int finished = 0, hung = 0;
  for (int k = 0; k < kForks && hung == 0; k++) {
    /* Let the thread be inside an operation at the fork, most of the time. */
    for (int seen = busy_ops; busy_ops == seen;)
      std::this_thread::yield();
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0)
      _exit(set_camera(1, 100 + k) == 0 ? 0 : 1);
    int code = exit_within(pid, 10s);
    hung += code == -1;
    finished += code == 0;
    if (GetParam()) { /* without init nothing keeps the thread from overwriting it */
      EXPECT_EQ(stored(1, "camera"), std::to_string(100 + k)) << "the child's change";
    }
  }
  stop = true;
  busy.join();
  EXPECT_EQ(hung, 0) << "a child hung in its first catalogue operation";
  EXPECT_EQ(finished, kForks);
  EXPECT_EQ(busy_failures.load(), 0);
  EXPECT_GT(busy_ops.load(), kForks);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, ForkDuringOperations, ::testing::Bool(),
                         [](const auto &info) {
                           return info.param ? "AfterInit" : "WithoutInit";
                         });

} // namespace
} // namespace tour_test
