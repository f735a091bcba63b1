/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The lock of an event module's static record, and the bookkeeping of the
 * callbacks under way, so that a disable can wait for them.
 *
 * Every handler copies what it needs from the record under the lock and
 * calls the caller's callback without it; the lock is never held while the
 * bus or a callback runs. A handler registers each call under its slot (the
 * channel's entry; the control queue has one slot). A disable, after
 * clearing the record, waits until no call of that slot that had begun
 * before it started waiting is still under way on another thread, whether
 * or not it found the record filled: an earlier disable from inside a
 * callback may have emptied it without waiting for that very callback. A
 * call of the disabling thread itself is not waited for: a callback may
 * disable its own subscription. Calls begun during the wait belong to a
 * later subscription and are not waited for, so a stream of events cannot
 * hold a disable up. Waiting per slot, not per module, keeps two callbacks
 * running on two threads, each disabling a channel other than the other's,
 * from waiting for each other.
 *
 * pthread primitives with static initialisers keep the static record
 * constant-initialised (no constructor runs at load) and visible to thread
 * checkers. */
#pragma once

#include <glib.h>
#include <pthread.h>

namespace tour_events {

struct Mutex {
  pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
  void lock() { pthread_mutex_lock(&m); }
  void unlock() { pthread_mutex_unlock(&m); }
};

/* Test seam, not exported: called (with the gate's mutex held) each time a
 * disable starts waiting for a callback under way. */
inline void (*on_wait_for_callback)(void) = nullptr;

class CallbackGate {
public:
  /* One callback under way; lives on the handler's stack. */
  struct Call {
    int slot;
    guint64 ticket; /* order in which the calls began */
    pthread_t thread;
    Call *next;
  };

  Mutex mutex; /* guards the owner's record as well as the calls */

  /* With mutex held. */
  void enter(Call *call, int slot) {
    call->slot = slot;
    call->ticket = ++last_ticket_;
    call->thread = pthread_self();
    call->next = calls_;
    calls_ = call;
  }

  void leave(Call *call) {
    for (Call **p = &calls_; *p != nullptr; p = &(*p)->next)
      if (*p == call) {
        *p = call->next;
        break;
      }
    pthread_cond_broadcast(&idle_);
  }

  /* With mutex held: waits (releasing mutex meanwhile) until no call of
   * slot begun before now is under way on another thread. */
  void wait_idle(int slot) {
    const guint64 begun = last_ticket_;
    for (;;) {
      bool busy = false;
      for (Call *c = calls_; c != nullptr && !busy; c = c->next)
        busy = c->slot == slot && c->ticket <= begun &&
               !pthread_equal(c->thread, pthread_self());
      if (!busy)
        return;
      if (on_wait_for_callback != nullptr)
        on_wait_for_callback();
      pthread_cond_wait(&idle_, &mutex.m);
    }
  }

private:
  pthread_cond_t idle_ = PTHREAD_COND_INITIALIZER;
  Call *calls_ = nullptr;
  guint64 last_ticket_ = 0;
};

} // namespace tour_events
