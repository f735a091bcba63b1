// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include "event_fixture.h"


namespace tour_test {

namespace {
// Guards recorded, which the callbacks append to and the test bodies read and clear; the two need
// not run on the same thread.
std::mutex calls_mutex;
std::vector<CallbackCall> recorded;

void add(CallbackCall c) {
  std::lock_guard<std::mutex> lock(calls_mutex);
  recorded.push_back(std::move(c));
}
} // namespace

// Makes a failed comparison readable: an owner call prints its third part, as in (pointer, 12,
// operator-1), while the other kinds stop after the value.
std::ostream &operator<<(std::ostream &out, const CallbackCall &c) {
  return out << c.kind << "(" << c.user_data << ", " << c.value
             << (c.kind == "owner" ? ", " + c.owner : "") << ")";
}

// Returns a copy made under the lock, so a test can compare it at leisure while callbacks go on
// appending.
std::vector<CallbackCall> calls() {
  std::lock_guard<std::mutex> lock(calls_mutex);
  return recorded;
}

void clear_calls() {
  std::lock_guard<std::mutex> lock(calls_mutex);
  recorded.clear();
}

// The owner text is copied into a std::string, so the record does not depend on the event's
// lifetime; owner must not be NULL.
void record_owner(gpointer user_data, gint32 token, const gchar *owner) {
  add({"owner", user_data, token, owner});
}
void record_preset(gpointer user_data, gint32 on_preset) {
  add({"preset", user_data, on_preset, ""});
}
// The flag is stored as received, not reduced to 0 or 1, so a test sees exactly what the library
// passed.
void record_move(gpointer user_data, gboolean is_moving) {
  add({"move", user_data, is_moving, ""});
}

void publish(Event *event) { ptzsim_publish_event(event); }

Event *preset_event(const char *topic2, const char *on_preset, const char *token) {
  return ptzsim_preset_event_new(topic2, on_preset, token);
}

Event *move_event(const char *topic2, const char *is_moving) {
  return ptzsim_move_event_new(topic2, is_moving);
}

// Takes the owner first, whereas the simulator's function takes the token first.
Event *owner_event(const char *owner, const char *token) {
  return ptzsim_owner_event_new(token, owner);
}

std::vector<std::string> bus_calls(const std::function<void()> &fn) {
  eventbus_sim_trace(TRUE);
  fn();
  eventbus_sim_trace(FALSE);
  gchar **lines = eventbus_sim_take_trace();
  std::vector<std::string> out;
  std::vector<std::string> ids;
  // Numbers restart with each bus_calls, so an id made in an earlier run shows as "#1" when it is
  // the first one seen here. An id of "0" keeps its text, as it marks a refused subscription.
  auto name = [&](const std::string &id) {
    if (id == "0")
      return std::string("0");
    for (size_t i = 0; i < ids.size(); i++)
      if (ids[i] == id)
        return "#" + std::to_string(i + 1);
    ids.push_back(id);
    return "#" + std::to_string(ids.size());
  };
  for (gchar **l = lines; *l != nullptr; l++) {
    std::string line = *l;
    /* "subscribe C1 X1 user_data=NULL -> ID", "unsubscribe C1 ID -> ok" */
    if (line.rfind("subscribe ", 0) == 0) {
      size_t at = line.rfind(" -> ") + 4;
      line = line.substr(0, at) + name(line.substr(at));
    } else if (line.rfind("unsubscribe ", 0) == 0) {
      // The 12 is the length of "unsubscribe ", so the search skips the consumer's name: in
      // "unsubscribe C0 57 -> ok" from is 15 and to is 17.
      size_t from = line.find(' ', 12) + 1, to = line.find(' ', from);
      line = line.substr(0, from) + name(line.substr(from, to - from)) + line.substr(to);
    }
    out.push_back(line);
  }
  g_strfreev(lines);
  return out;
}

EventBusStats bus_stats() {
  EventBusStats s{};
  eventbus_sim_get_stats(&s);
  return s;
}

void EventTest::SetUp() {
  /* Each test's bus is private to its process. */
  g_unsetenv("EVENTBUS_ADDRESS");
  // This style runs a death test in a freshly executed process instead of a bare fork, which is
  // unreliable once threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  initialize_subscriber_queue();
  tour_moving_events_init();
  clear_calls();
  before_ = bus_stats();
}

void EventTest::TearDown() {
  // Runs for idle channels too, which the cleanup functions accept, so a test may leave its
  // subscriptions in place.
  for (gint32 channel = 1; channel <= IMAGE_SOURCES; channel++) {
    preset_events_cleanup(channel);
    tour_moving_events_disable(channel);
  }
  control_queue_events_cleanup();
  // Waits for outstanding deliveries before the counters are read; otherwise an event still being
  // handled would count as delivered but not freed.
  eventbus_flush();
  EventBusStats after = bus_stats();
  EXPECT_EQ(after.delivered - before_.delivered, after.freed - before_.freed)
      << "every delivered event is freed";
  EXPECT_EQ(after.bad_frees, before_.bad_frees) << "no event is freed twice";
  EXPECT_EQ(after.live, before_.live);
  EXPECT_EQ(after.subscriptions, before_.subscriptions);
}

} // namespace tour_test
