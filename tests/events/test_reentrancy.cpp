// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* Callbacks that enable and disable subscriptions, and disables that wait
 * for a callback under way on the dispatch thread. */
#include <atomic>
#include <condition_variable>
#include <thread>

#include "event_fixture.h"
#include "events/callback_gate.h"

namespace tour_test {
namespace {

using EventsReentrancy = EventTest;

int preset_runs = 0; /* written on the dispatch thread, read after a flush */

void disable_own_channel(gpointer, gint32) {
  preset_runs++;
  preset_events_cleanup(3);
}

TEST_F(EventsReentrancy, CallbackDisablesItsOwnChannel) {
  preset_runs = 0;
  int ud = 0;
  preset_events_init(disable_own_channel, &ud, 3);
  publish(preset_event("Channel_3", "3"));
  publish(preset_event("Channel_3", "3"));
  EXPECT_EQ(preset_runs, 1);
  EXPECT_EQ(bus_stats().subscriptions, 0u);
  /* The entry is empty and can be enabled again. */
  preset_events_init(record_preset, &ud, 3);
  publish(preset_event("Channel_3", "1"));
  EXPECT_EQ(calls(), (std::vector<CallbackCall>{{"preset", &ud, 1, ""}}));
}

void enable_channel_5(gpointer user_data, gboolean) {
  tour_moving_events_enable(record_move, user_data, 5);
  tour_moving_events_disable(3);
}

TEST_F(EventsReentrancy, CallbackEnablesAnotherChannel) {
  int five = 0;
  tour_moving_events_enable(enable_channel_5, &five, 3);
  publish(move_event("Channel_3", "1"));
  publish(move_event("Channel_5", "1"));
  publish(move_event("Channel_3", "1"));
  EXPECT_EQ(calls(), (std::vector<CallbackCall>{{"move", &five, 1, ""}}));
}

int owner_runs = 0;

void cleanup_from_callback(gpointer, gint32, const gchar *) {
  owner_runs++;
  control_queue_events_cleanup();
}

TEST_F(EventsReentrancy, ControlQueueCallbackEndsTheSubscription) {
  owner_runs = 0;
  control_queue_events_init(cleanup_from_callback, nullptr);
  publish(owner_event("a", "1"));
  publish(owner_event("a", "1"));
  EXPECT_EQ(owner_runs, 1);
  EXPECT_EQ(bus_stats().subscriptions, 0u);
}

/* A callback that stays under way until released, and a flag telling
 * whether the disable running meanwhile on another thread has returned. */
struct Blocker {
  std::mutex m;
  std::condition_variable cv;
  bool entered = false, waiting = false, released = false;
  std::atomic<bool> disable_returned{false};
  bool returned_while_under_way = false;

  void run() {
    std::unique_lock<std::mutex> lock(m);
    entered = true;
    cv.notify_all();
    cv.wait(lock, [&] { return released; });
    returned_while_under_way = disable_returned.load();
  }
  /* The limit only keeps a broken build from hanging; it is no timing
   * requirement. */
  bool wait_for(bool Blocker::*flag) {
    std::unique_lock<std::mutex> lock(m);
    return cv.wait_for(lock, std::chrono::seconds(60), [&] { return this->*flag; });
  }
  void set(bool Blocker::*flag) {
    std::lock_guard<std::mutex> lock(m);
    this->*flag = true;
    cv.notify_all();
  }
};

Blocker *blocker;

void blocking_preset(gpointer, gint32) { blocker->run(); }
void blocking_owner(gpointer, gint32, const gchar *) { blocker->run(); }
void note_waiting() { blocker->set(&Blocker::waiting); }

/* disable runs on another thread while the callback is blocked; it must
 * not return before the callback has. */
void expect_disable_waits(const std::function<void()> &publish_one,
                          const std::function<void()> &disable) {
  Blocker b;
  blocker = &b;
  tour_events::on_wait_for_callback = note_waiting;
  publish_one();
  if (!b.wait_for(&Blocker::entered)) {
    tour_events::on_wait_for_callback = nullptr;
    FAIL() << "the callback never ran";
  }
  std::thread t([&] {
    disable();
    b.disable_returned = true;
  });
  /* The disable is waiting for the callback. */
  EXPECT_TRUE(b.wait_for(&Blocker::waiting)) << "the disable did not wait for the callback";
  b.set(&Blocker::released);
  t.join();
  eventbus_flush();
  tour_events::on_wait_for_callback = nullptr;
  EXPECT_FALSE(b.returned_while_under_way);
  EXPECT_TRUE(b.disable_returned);
}

void publish_async(const Pairs &pairs) {
  Event *e = event_new();
  for (const auto &[name, value] : pairs)
    event_set_value(e, name.c_str(), value.c_str());
  event_publish(e);
}

TEST_F(EventsReentrancy, DisableWaitsForTheChannelsCallbackUnderWay) {
  int ud = 0;
  preset_events_init(blocking_preset, &ud, 3);
  expect_disable_waits([] { publish_async(preset_event("Channel_3", "1")); },
                       [] { preset_events_cleanup(3); });
}

TEST_F(EventsReentrancy, CleanupWaitsForTheOwnerCallbackUnderWay) {
  control_queue_events_init(blocking_owner, nullptr);
  expect_disable_waits([] { publish_async(owner_event("a", "1")); },
                       [] { control_queue_events_cleanup(); });
}

} // namespace
} // namespace tour_test
