// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* Event objects: an ordered set of named texts. Every event made here is
 * registered while it lives, so that a second free of the same event, or a
 * free of a stray pointer, is caught and counted instead of corrupting the
 * heap; the tests use the counters to show that each delivered event was
 * freed exactly once. */
#include <stdarg.h>

#include <atomic>
#include <unordered_set>

#include "bus.h"

struct _Event {
  eventbus::Pairs values;
};

namespace eventbus {
namespace {

struct Registry {
  std::mutex m;
  std::unordered_set<Event *> live;
  guint64 freed = 0, bad_frees = 0;
  std::atomic<guint64> delivered{0};
};

Registry &registry() {
  static Registry *r = new Registry; /* lives as long as the process */
  return *r;
}

} // namespace

Event *event_make(Pairs values) {
  Event *e = new Event{std::move(values)};
  Registry &r = registry();
  std::lock_guard<std::mutex> lock(r.m);
  r.live.insert(e);
  return e;
}

Pairs event_take_values(Event *event) {
  Registry &r = registry();
  {
    std::lock_guard<std::mutex> lock(r.m);
    if (r.live.erase(event) == 0)
      return {};
  }
  Pairs values = std::move(event->values);
  delete event;
  return values;
}

void events_stats(EventBusStats *stats) {
  Registry &r = registry();
  std::lock_guard<std::mutex> lock(r.m);
  stats->delivered = r.delivered.load();
  stats->freed = r.freed;
  stats->bad_frees = r.bad_frees;
  stats->live = r.live.size();
}

void count_delivered() { registry().delivered++; }

} // namespace eventbus

using eventbus::Pairs;

namespace {

/* Only a live event may be read; reading a freed one is the caller's fault
 * and reads nothing. */
bool is_live(Event *event) {
  auto &r = eventbus::registry();
  std::lock_guard<std::mutex> lock(r.m);
  return event != nullptr && r.live.count(event) != 0;
}

} // namespace

EVENTBUS_API gint event_get_index(Event *event, const gchar *name) {
  gint index = -1;
  if (is_live(event) && name != nullptr)
    for (size_t i = 0; i < event->values.size(); i++)
      if (event->values[i].first == name) {
        index = (gint)i;
        break;
      }
  if (eventbus::tracing())
    eventbus::trace(std::string("get_index ") + (name ? name : "(null)") +
                    " -> " + std::to_string(index));
  return index;
}

EVENTBUS_API const gchar *event_get_value(Event *event, const gchar *name) {
  if (eventbus::tracing())
    eventbus::trace(std::string("get_value ") + (name ? name : "(null)"));
  if (!is_live(event) || name == nullptr)
    return nullptr;
  for (const auto &v : event->values)
    if (v.first == name)
      return v.second.c_str();
  return nullptr;
}

EVENTBUS_API void event_free(Event *event) {
  if (eventbus::tracing())
    eventbus::trace("event_free");
  auto &r = eventbus::registry();
  {
    std::lock_guard<std::mutex> lock(r.m);
    if (r.live.erase(event) == 0) {
      r.bad_frees++;
      g_critical("event_free: %p is not a live event", (void *)event);
      return;
    }
    r.freed++;
  }
  delete event;
}

EVENTBUS_API Event *event_new(void) { return eventbus::event_make({}); }

EVENTBUS_API gboolean event_set_value(Event *event, const gchar *name,
                                      const gchar *value) {
  g_return_val_if_fail(name != nullptr && value != nullptr, FALSE);
  if (!is_live(event)) {
    g_critical("event_set_value: %p is not a live event", (void *)event);
    return FALSE;
  }
  for (auto &v : event->values)
    if (v.first == name) {
      v.second = value;
      return TRUE;
    }
  event->values.emplace_back(name, value);
  return TRUE;
}

EVENTBUS_API Event *event_new_with_values(const gchar *first_name, ...) {
  Pairs values;
  va_list ap;
  va_start(ap, first_name);
  for (const char *name = first_name; name != nullptr; name = va_arg(ap, const char *)) {
    const char *value = va_arg(ap, const char *);
    if (value == nullptr) {
      g_critical("event_new_with_values: no value for %s", name);
      break;
    }
    bool replaced = false;
    for (auto &v : values)
      if (v.first == name) {
        v.second = value;
        replaced = true;
      }
    if (!replaced)
      values.emplace_back(name, value);
  }
  va_end(ap);
  return eventbus::event_make(std::move(values));
}
