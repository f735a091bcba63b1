// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* The record of consumer-side calls, for tests that check how a client uses
 * the bus: which names and pairs it passes, and in which order. */
#include <atomic>

#include "bus.h"

namespace eventbus {
namespace {

struct Trace {
  std::mutex m;
  std::vector<std::string> lines;
  unsigned long base_consumer = 0, base_expression = 0;
  std::atomic<bool> on{false};
};

Trace &the_trace() {
  static Trace *t = new Trace; /* lives as long as the process */
  return *t;
}

} // namespace

bool tracing() { return the_trace().on.load(std::memory_order_acquire); }

void trace(const std::string &line) {
  Trace &t = the_trace();
  std::lock_guard<std::mutex> lock(t.m);
  if (t.on.load(std::memory_order_relaxed))
    t.lines.push_back(line);
}

int trace_number(char kind, unsigned long serial) {
  Trace &t = the_trace();
  std::lock_guard<std::mutex> lock(t.m);
  unsigned long base = kind == 'C' ? t.base_consumer : t.base_expression;
  return serial > base ? (int)(serial - base) : 0;
}

} // namespace eventbus

EVENTBUS_API void eventbus_sim_trace(gboolean on) {
  auto &t = eventbus::the_trace();
  std::lock_guard<std::mutex> lock(t.m);
  if (on) {
    t.lines.clear();
    t.base_consumer = eventbus::last_consumer_serial();
    t.base_expression = eventbus::last_expression_serial();
  }
  t.on.store(on != FALSE, std::memory_order_release);
}

EVENTBUS_API gchar **eventbus_sim_take_trace(void) {
  auto &t = eventbus::the_trace();
  std::lock_guard<std::mutex> lock(t.m);
  gchar **out = g_new0(gchar *, t.lines.size() + 1);
  for (size_t i = 0; i < t.lines.size(); i++)
    out[i] = g_strdup(t.lines[i].c_str());
  t.lines.clear();
  return out;
}
