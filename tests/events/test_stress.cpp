// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* Events published from several threads while other threads enable and
 * disable subscriptions in a loop: no callback may run for a subscription
 * that is not enabled, none may reach the wrong channel, and every delivered
 * event is freed once (checked by the fixture). */
#include <atomic>
#include <thread>

#include "event_fixture.h"

namespace tour_test {
namespace {

struct Subscriber {
  int channel;                  /* 0 for the control queue */
  std::atomic<bool> enabled{false};
};

Subscriber presets[IMAGE_SOURCES + 1], moves[IMAGE_SOURCES + 1], owner;
std::atomic<int> outside_enable{0}, misrouted{0}, callbacks{0};

void check(Subscriber *s) {
  callbacks++;
  if (!s->enabled.load())
    outside_enable++;
}

void stress_preset(gpointer user_data, gint32 on_preset) {
  auto *s = static_cast<Subscriber *>(user_data);
  check(s);
  if (s < &presets[1] || s > &presets[IMAGE_SOURCES] || on_preset != s->channel)
    misrouted++;
}

void stress_move(gpointer user_data, gboolean) {
  auto *s = static_cast<Subscriber *>(user_data);
  check(s);
  if (s < &moves[1] || s > &moves[IMAGE_SOURCES])
    misrouted++;
}

void stress_owner(gpointer user_data, gint32, const gchar *) {
  check(static_cast<Subscriber *>(user_data));
}

/* enabled is set before the subscription is made and cleared only once the
 * disable has returned. */
void toggle(int first, int last, const std::atomic<bool> &stop) {
  for (unsigned round = 0; !stop.load(); round++)
    for (int c = first; c <= last; c++) {
      if ((round + c) % 2 == 0) {
        presets[c].enabled = true;
        preset_events_init(stress_preset, &presets[c], c);
        moves[c].enabled = true;
        tour_moving_events_enable(stress_move, &moves[c], c);
      } else {
        preset_events_cleanup(c);
        presets[c].enabled = false;
        tour_moving_events_disable(c);
        moves[c].enabled = false;
      }
    }
}

void publish_many(unsigned seed, int count) {
  for (int i = 0; i < count; i++) {
    int c = 1 + (int)((seed + (unsigned)i * 7u) % IMAGE_SOURCES);
    char name[PTZSIM_NAME_SIZE];
    ptzsim_channel_name(name, c);
    event_publish(i % 3 == 0   ? preset_event(name, std::to_string(c).c_str(), "0")
                  : i % 3 == 1 ? move_event(name, "1")
                               : owner_event("stress", "1"));
  }
}

using EventsStress = EventTest;

TEST_F(EventsStress, PublishWhileEnablingAndDisabling) {
  for (int c = 1; c <= IMAGE_SOURCES; c++)
    presets[c].channel = moves[c].channel = c;
  std::atomic<bool> stop{false};
  /* Functions by pointer: on armhf a reference to a Thumb function (an odd
   * address) trips UBSan's alignment check. */
  std::thread togglers[] = {
      std::thread(&toggle, 1, 6, std::cref(stop)),
      std::thread(&toggle, 7, IMAGE_SOURCES, std::cref(stop)),
      std::thread([&] {
        while (!stop.load()) {
          owner.enabled = true;
          control_queue_events_init(stress_owner, &owner);
          control_queue_events_cleanup();
          owner.enabled = false;
        }
      }),
  };
  std::thread publishers[4];
  for (unsigned p = 0; p < 4; p++)
    publishers[p] = std::thread(&publish_many, p * 5u, 1500);
  for (auto &t : publishers)
    t.join();
  eventbus_flush();
  stop = true;
  for (auto &t : togglers)
    t.join();
  EXPECT_EQ(outside_enable.load(), 0) << "callbacks while not enabled";
  EXPECT_EQ(misrouted.load(), 0);
  EXPECT_GT(callbacks.load(), 0);
}

} // namespace
} // namespace tour_test
