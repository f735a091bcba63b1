// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include "semaphore_hold.h"

#include <dlfcn.h>
#include <errno.h>
#include <semaphore.h>
#include <stdlib.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// One start time serves every semaphore and thread, so the figures hold only while holds don't
// overlap.
Clock::time_point taken;
double total;
long timed_out;

// RTLD_NEXT finds the next definition after this program's own, so a wrapper doesn't call itself.
template <class Fn> Fn real(const char *name) {
  Fn fn = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
  if (fn == nullptr)
    abort();
  return fn;
}

} // namespace

// Leaves taken alone: a hold under way is still counted whole at its post.
void semaphore_hold::reset() { total = 0; }
double semaphore_hold::seconds() { return total; }
long semaphore_hold::takeovers() { return timed_out; }

extern "C" int sem_wait(sem_t *sem) {
  static const auto wait = real<int (*)(sem_t *)>("sem_wait");
  int rc = wait(sem);
  if (rc == 0)
    taken = Clock::now();
  return rc;
}

extern "C" int sem_clockwait(sem_t *sem, clockid_t clock, const struct timespec *abstime) {
  static const auto wait =
      real<int (*)(sem_t *, clockid_t, const struct timespec *)>("sem_clockwait");
  int rc = wait(sem, clock, abstime);
  // Other failures, such as EINTR, start no hold and keep the old time.
  if (rc == 0 || errno == ETIMEDOUT)
    taken = Clock::now();
  if (rc != 0 && errno == ETIMEDOUT)
    timed_out++;
  return rc;
}

extern "C" int sem_post(sem_t *sem) {
  static const auto post = real<int (*)(sem_t *)>("sem_post");
  // Added before the real post, after which another waiter could overwrite taken. Taken at 2.0 s
  // and posted at 2.5 s adds 0.5.
  total += std::chrono::duration<double>(Clock::now() - taken).count();
  return post(sem);
}
