// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* Callbacks that enable and disable subscriptions, and disables that wait
 * for a callback under way on the dispatch thread. */
#include <atomic>
#include <barrier>
#include <condition_variable>
#include <stdio.h>
#include <stdlib.h>
#include <thread>

#include "event_fixture.h"
#include "events/callback_gate.h"
#include "events/channel_subscriptions.h"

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

/* A latch that holds a callback while it is under way, and what the
 * disable running meanwhile on another thread did: started waiting (seen
 * through the gate's test seam), or returned. */
struct Latch {
  std::mutex m;
  std::condition_variable cv;
  bool entered = false, waiting = false, released = false, returned = false;
  bool returned_while_under_way = false;

  /* Inside the callback: holds it until released. */
  void hold() {
    std::unique_lock<std::mutex> lock(m);
    entered = true;
    cv.notify_all();
    cv.wait(lock, [&] { return released; });
    returned_while_under_way = returned;
  }
  /* The limit only keeps a broken build from hanging; it is no timing
   * requirement. */
  bool wait_until(const std::function<bool()> &done) {
    std::unique_lock<std::mutex> lock(m);
    return cv.wait_for(lock, std::chrono::seconds(60), done);
  }
  void set(bool Latch::*flag) {
    std::lock_guard<std::mutex> lock(m);
    this->*flag = true;
    cv.notify_all();
  }
};

Latch *latch;

void note_waiting() { latch->set(&Latch::waiting); }

void publish_async(Event *event) { event_publish(event); }

/* Callbacks held by the latch, after doing to their own subscription what
 * the name says. */
void held_preset(gpointer, gint32) { latch->hold(); }
void disabled_then_held_preset(gpointer, gint32) {
  preset_events_cleanup(3);
  latch->hold();
}
void renewed_then_held_preset(gpointer user_data, gint32) {
  preset_events_init(record_preset, user_data, 3);
  latch->hold();
}
void disabled_then_held_move(gpointer, gboolean) {
  tour_moving_events_disable(3);
  latch->hold();
}
void held_owner(gpointer, gint32, const gchar *) { latch->hold(); }
void cleaned_up_then_held_owner(gpointer, gint32, const gchar *) {
  control_queue_events_cleanup();
  latch->hold();
}
void renewed_then_held_owner(gpointer user_data, gint32, const gchar *) {
  control_queue_events_cleanup();
  control_queue_events_init(record_owner, user_data);
  latch->hold();
}

/* A callback under way on the dispatch thread, held by the latch, and a
 * disable on another thread: whatever the callback did to its own
 * subscription before, and whether or not the disable finds the entry
 * filled, it returns only after the callback has. */
TEST_F(EventsReentrancy, DisableWaitsForTheChannelsCallbackUnderWayOnAnotherThread) {
  static int ud = 0;
  const struct {
    const char *name;
    std::function<void()> subscribe, publish_one, disable;
  } cases[] = {
      {"preset, entry filled", [] { preset_events_init(held_preset, &ud, 3); },
       [] { publish_async(preset_event("Channel_3", "1")); }, [] { preset_events_cleanup(3); }},
      {"preset, entry emptied by the callback",
       [] { preset_events_init(disabled_then_held_preset, &ud, 3); },
       [] { publish_async(preset_event("Channel_3", "1")); }, [] { preset_events_cleanup(3); }},
      {"preset, entry emptied, disabled through enable",
       [] { preset_events_init(disabled_then_held_preset, &ud, 3); },
       [] { publish_async(preset_event("Channel_3", "1")); },
       [] { preset_events_init(record_preset, &ud, 3); }},
      {"preset, entry renewed by the callback",
       [] { preset_events_init(renewed_then_held_preset, &ud, 3); },
       [] { publish_async(preset_event("Channel_3", "1")); }, [] { preset_events_cleanup(3); }},
      {"movement, entry emptied by the callback",
       [] { tour_moving_events_enable(disabled_then_held_move, &ud, 3); },
       [] { publish_async(move_event("Channel_3", "1")); }, [] { tour_moving_events_disable(3); }},
      {"control queue, subscribed", [] { control_queue_events_init(held_owner, &ud); },
       [] { publish_async(owner_event("a", "1")); }, [] { control_queue_events_cleanup(); }},
      {"control queue, ended by the callback",
       [] { control_queue_events_init(cleaned_up_then_held_owner, &ud); },
       [] { publish_async(owner_event("a", "1")); }, [] { control_queue_events_cleanup(); }},
      {"control queue, renewed by the callback",
       [] { control_queue_events_init(renewed_then_held_owner, &ud); },
       [] { publish_async(owner_event("a", "1")); }, [] { control_queue_events_cleanup(); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Latch l;
    latch = &l;
    tour_events::on_wait_for_callback = note_waiting;
    c.subscribe();
    c.publish_one();
    if (!l.wait_until([&] { return l.entered; })) {
      tour_events::on_wait_for_callback = nullptr;
      FAIL() << "the callback never ran";
    }
    std::thread t([&] {
      c.disable();
      l.set(&Latch::returned);
    });
    EXPECT_TRUE(l.wait_until([&] { return l.waiting || l.returned; }));
    EXPECT_TRUE(l.waiting) << "the disable did not wait for the callback";
    l.set(&Latch::released);
    t.join();
    eventbus_flush();
    tour_events::on_wait_for_callback = nullptr;
    EXPECT_FALSE(l.returned_while_under_way);
    EXPECT_TRUE(l.returned);
    preset_events_cleanup(3);
    tour_moving_events_disable(3);
    control_queue_events_cleanup();
  }
}

void ignore_preset(gpointer, gint32) {}

/* Two callbacks under way at once on two threads, each disabling a channel
 * other than the other's: waiting per channel lets both return, where
 * waiting for every callback of the family would have each disable wait for
 * the other thread's callback, for ever. The bus delivers on one thread, so
 * the two threads hand events to a family of the test's own, with a topic
 * of its own. */
TEST_F(EventsReentrancy, CallbacksOnTwoThreadsDisablingOtherChannelsDoNotWaitForEachOther) {
  static tour_events::ChannelFamily<PresetEventCallback> family;
  static int ud = 0;
  const EventHandler drop = [](Event *event, gpointer) { event_free(event); };
  family.init_table();
  for (int channel : {3, 5, 7, 9})
    family.enable(ignore_preset, &ud, channel, "TwoThreads", drop);

  std::barrier both_under_way(2);
  std::mutex m;
  std::condition_variable cv;
  int finished = 0;
  bool delivered[2] = {false, false};
  auto run = [&](int which, const char *own, int other) {
    delivered[which] = family.deliver(own, [&](PresetEventCallback, gpointer) {
      both_under_way.arrive_and_wait();
      family.disable(other);
    });
    std::lock_guard<std::mutex> lock(m);
    finished++;
    cv.notify_all();
  };
  std::thread a(run, 0, "Channel_3", 7), b(run, 1, "Channel_5", 9);
  {
    std::unique_lock<std::mutex> lock(m);
    /* The limit only turns a deadlock into a failure. */
    if (!cv.wait_for(lock, std::chrono::seconds(60), [&] { return finished == 2; })) {
      fprintf(stderr, "the two callbacks wait for each other\n");
      abort();
    }
  }
  a.join();
  b.join();
  EXPECT_TRUE(delivered[0]);
  EXPECT_TRUE(delivered[1]);
  for (int channel : {3, 5, 7, 9})
    family.disable(channel);
  EXPECT_EQ(bus_stats().subscriptions, 0u);
}

} // namespace
} // namespace tour_test
