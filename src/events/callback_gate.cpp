/*
 * Links the callbacks under way into a list, so that wait_idle can block until no other thread
 * runs one with the given serial.
 */
#include "events/callback_gate.h"

namespace tour_events {

void (*on_wait_for_callback)(void) = nullptr;

void CallbackGate::enter(Call *call, guint64 serial) {
  call->serial = serial;
  call->thread = pthread_self();
  call->next = calls_;
  calls_ = call;
}

void CallbackGate::leave(Call *call) {
  for (Call **p = &calls_; *p != nullptr; p = &(*p)->next)
    if (*p == call) {
      *p = call->next;
      break;
    }
  // Wakes every waiter, since each may be waiting for a different serial.
  pthread_cond_broadcast(&idle_);
}

void CallbackGate::wait_idle(guint64 serial) {
  for (;;) {
    bool busy = false;
    for (Call *c = calls_; c != nullptr && !busy; c = c->next)
      busy = c->serial == serial && !pthread_equal(c->thread, pthread_self());
    if (!busy)
      return;
    if (on_wait_for_callback != nullptr)
      on_wait_for_callback();
    // The list may change while the mutex is released, so the scan restarts from its head.
    pthread_cond_wait(&idle_, &mutex.m);
  }
}

} // namespace tour_events
