// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* Fuzz target of the event payloads: arbitrary events published on the
 * simulated bus to the control-queue subscription and to the per-channel
 * preset and movement subscriptions, all handled by the library's handlers.
 *
 * Input: a preset mask and a movement mask (two bytes each, bit n - 1 for
 * channel n: enabled), a control byte (bit 0: the control-queue
 * subscription; bits 4-7: a channel 1 to 11 whose preset subscription the
 * bus refuses), then events. Each event is a header byte, its family in
 * bits 0-1 (0 control queue, 1 presets, 2 movement, 3 none) and in bits 2-4
 * which of the family's values it carries, those values as NUL-terminated
 * texts (a one-byte topic2 text of 1 to 12 stands for "Channel_<n>"), then
 * a count byte and as many more name and value texts, which may also replace
 * the topics. A header byte with bit 7 set is no event but a change of the
 * subscriptions, made once what was published before it has been handled:
 * the next byte names the channel (its value modulo 12; 0 is the control
 * queue), bits 5-6 of the header the change (0 enable presets, 1 disable
 * presets, 2 enable movement, 3 disable movement; for the control queue an
 * even change subscribes it anew and an odd one ends it), and bit 7 of the
 * channel byte makes the bus refuse a preset subscription. Each enable of a
 * channel hands over the other of two user data pointers, so that a
 * callback of an earlier subscription is told apart.
 *
 * Every callback must come from the live subscription of the event's own
 * channel, exactly once however many channels of its family are enabled,
 * with that channel's user data and the value parsed from the event's text
 * (worked out here without GLib); an event that lacks a value or names no
 * live channel calls nothing. The bus's counters must show every delivered event freed exactly
 * once and no subscription left after the cleanup. The bus is private to
 * the process. */
#include <stdint.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include <eventbus_sim.h>

#include "harness/fuzz_support.h"
#include "recordedtour/events.h"

namespace {

enum Family { CONTROL_QUEUE, PRESETS, MOVEMENT, NONE };

/* One callback, as the target saw it: family, channel (0 for the control
 * queue) plus 100 for the second user data pointer, and the value or token
 * with the owner's text. */
using Call = std::tuple<int, int, gint64, std::string>;

std::mutex calls_mutex;
std::vector<Call> calls;

int queue_user_data;
int preset_user_data[2][IMAGE_SOURCES + 1];
int moving_user_data[2][IMAGE_SOURCES + 1];

int channel_of(gpointer user_data, int (*table)[IMAGE_SOURCES + 1]) {
  const int *p = static_cast<int *>(user_data);
  for (int g = 0; g < 2; g++)
    if (p > table[g] && p <= table[g] + IMAGE_SOURCES)
      return (int)(p - table[g]) + 100 * g;
  FUZZ_CHECK(!"user data of no subscription");
  return 0;
}

void on_queue(gpointer user_data, gint32 token, const gchar *owner) {
  FUZZ_CHECK(user_data == &queue_user_data);
  FUZZ_CHECK(owner != nullptr);
  std::lock_guard<std::mutex> lock(calls_mutex);
  calls.emplace_back(CONTROL_QUEUE, 0, token, owner);
}

void on_preset(gpointer user_data, gint32 value) {
  const int channel = channel_of(user_data, preset_user_data);
  std::lock_guard<std::mutex> lock(calls_mutex);
  calls.emplace_back(PRESETS, channel, value, "");
}

void on_moving(gpointer user_data, gboolean moving) {
  const int channel = channel_of(user_data, moving_user_data);
  FUZZ_CHECK(moving == 0 || moving == 1);
  std::lock_guard<std::mutex> lock(calls_mutex);
  calls.emplace_back(MOVEMENT, channel, moving, "");
}

const char *const FAMILY_TOPIC1[] = {"ControlQueue", "PTZPresets", "Move", nullptr};
const char *const FAMILY_VALUES[][3] = {
    {"queue_owner", "PTZConfigurationToken", nullptr},
    {"topic2", "on_preset", "PresetToken"},
    {"topic2", "is_moving", nullptr},
    {nullptr, nullptr, nullptr},
};

std::string take_text(tour_fuzz::Input &in) {
  std::string out;
  while (in.left() > 0) {
    const char c = (char)in.take<uint8_t>();
    if (c == '\0')
      break;
    out += c;
  }
  return out;
}

using Values = std::map<std::string, std::string>;

const std::string *find(const Values &v, const char *name) {
  auto it = v.find(name);
  return it == v.end() ? nullptr : &it->second;
}

/* Per family and channel: 0, or 1 plus the user data pointer in use. */
using Live = int[3][IMAGE_SOURCES + 1];

/* The calls that one published event must make. */
void expect_calls(const Values &v, const Live &live, std::vector<Call> &expected) {
  const std::string *topic0 = find(v, "topic0"), *topic1 = find(v, "topic1");
  if (topic0 == nullptr || *topic0 != "PTZController" || topic1 == nullptr)
    return;
  if (*topic1 == "ControlQueue") {
    const std::string *owner = find(v, "queue_owner"), *token = find(v, "PTZConfigurationToken");
    if (live[CONTROL_QUEUE][0] && owner && token)
      expected.emplace_back(CONTROL_QUEUE, 0,
                            tour_fuzz::low_32_bits(tour_fuzz::leading_integer(token->c_str())),
                            *owner);
    return;
  }
  const int family = *topic1 == "PTZPresets" ? PRESETS : *topic1 == "Move" ? MOVEMENT : NONE;
  if (family == NONE)
    return;
  const std::string *topic2 = find(v, "topic2");
  const std::string *value = find(v, family == PRESETS ? "on_preset" : "is_moving");
  if (topic2 == nullptr || value == nullptr)
    return;
  if (family == PRESETS) {
    const std::string *token = find(v, "PresetToken");
    if (token == nullptr || tour_fuzz::leading_integer(token->c_str()) == -1)
      return;
  }
  int channel = 0;
  for (int n = 1; n <= IMAGE_SOURCES && channel == 0; n++)
    if (live[family][n] && *topic2 == "Channel_" + std::to_string(n))
      channel = n;
  if (channel == 0)
    return;
  const gint64 parsed = tour_fuzz::leading_integer(value->c_str());
  const gint64 argument = family == PRESETS ? tour_fuzz::low_32_bits(parsed) : parsed != 0;
  /* Only the channel's own subscription receives the event. */
  expected.emplace_back(family, channel + 100 * (live[family][channel] - 1), argument, "");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = [] {
    g_unsetenv("EVENTBUS_ADDRESS"); /* a bus of this process alone */
    initialize_subscriber_queue();
    tour_moving_events_init();
    return true;
  }();
  (void)ready;

  tour_fuzz::Input in{data, data + size};
  const uint16_t preset_mask = in.take<uint16_t>(), moving_mask = in.take<uint16_t>();
  const uint8_t control = in.take<uint8_t>();
  const int refused = control >> 4;

  EventBusStats before;
  eventbus_sim_get_stats(&before);

  Live live = {};
  int generation[3][IMAGE_SOURCES + 1] = {};
  auto enable = [&](int family, int n, bool refuse) {
    const int g = generation[family][n];
    generation[family][n] ^= 1;
    if (family == PRESETS) {
      if (refuse)
        eventbus_sim_refuse_next_subscribe();
      preset_events_init(on_preset, &preset_user_data[g][n], n);
    } else {
      tour_moving_events_enable(on_moving, &moving_user_data[g][n], n);
    }
    live[family][n] = refuse ? 0 : g + 1;
  };
  if (control & 1) {
    control_queue_events_init(on_queue, &queue_user_data);
    live[CONTROL_QUEUE][0] = 1;
  }
  for (int n = 1; n <= IMAGE_SOURCES; n++) {
    if (preset_mask & (1u << (n - 1)))
      enable(PRESETS, n, n == refused);
    if (moving_mask & (1u << (n - 1)))
      enable(MOVEMENT, n, false);
  }

  std::vector<Call> expected;
  guint64 published = 0;
  while (in.left() > 0) {
    const uint8_t header = in.take<uint8_t>();
    if (header & 0x80) {
      const uint8_t target = in.take<uint8_t>();
      const int n = target % 12, change = (header >> 5) & 3;
      eventbus_flush();
      if (n == 0) {
        control_queue_events_cleanup();
        live[CONTROL_QUEUE][0] = 0;
        if (change % 2 == 0) {
          control_queue_events_init(on_queue, &queue_user_data);
          live[CONTROL_QUEUE][0] = 1;
        }
      } else if (change == 0 || change == 2) {
        enable(change == 0 ? PRESETS : MOVEMENT, n, change == 0 && (target & 0x80));
      } else {
        if (change == 1)
          preset_events_cleanup(n);
        else
          tour_moving_events_disable(n);
        live[change == 1 ? PRESETS : MOVEMENT][n] = 0;
      }
      continue;
    }
    const int family = header & 3;
    Values values;
    Event *event = event_new();
    auto set = [&](const std::string &name, const std::string &value) {
      FUZZ_CHECK(event_set_value(event, name.c_str(), value.c_str()));
      values[name] = value;
    };
    if (FAMILY_TOPIC1[family] != nullptr) {
      set("topic0", "PTZController");
      set("topic1", FAMILY_TOPIC1[family]);
    }
    for (int i = 0; i < 3; i++) {
      const char *name = FAMILY_VALUES[family][i];
      if (name == nullptr || !(header & (4u << i)))
        continue;
      std::string text = take_text(in);
      if (strcmp(name, "topic2") == 0 && text.size() == 1 && (uint8_t)text[0] <= 12)
        text = "Channel_" + std::to_string((uint8_t)text[0]);
      set(name, text);
    }
    const uint8_t extra = in.take<uint8_t>() % 8;
    for (uint8_t i = 0; i < extra && in.left() > 0; i++) {
      const std::string name = take_text(in);
      set(name, take_text(in));
    }
    expect_calls(values, live, expected);
    event_publish(event);
    published++;
  }
  eventbus_flush();

  for (int n = 1; n <= IMAGE_SOURCES; n++) {
    preset_events_cleanup(n);
    tour_moving_events_disable(n);
  }
  control_queue_events_cleanup();

  std::vector<Call> seen;
  {
    std::lock_guard<std::mutex> lock(calls_mutex);
    seen.swap(calls);
  }
  std::sort(seen.begin(), seen.end());
  std::sort(expected.begin(), expected.end());
  FUZZ_CHECK(seen == expected);

  EventBusStats after;
  eventbus_sim_get_stats(&after);
  FUZZ_CHECK(after.published - before.published == published);
  FUZZ_CHECK(after.freed - before.freed == after.delivered - before.delivered);
  FUZZ_CHECK(after.bad_frees == 0);
  FUZZ_CHECK(after.live == 0);
  FUZZ_CHECK(after.subscriptions == 0);
  FUZZ_CHECK(tour_fuzz::logged_lines() == 0);
  return 0;
}
