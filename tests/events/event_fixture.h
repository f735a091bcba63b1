/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Support for the tests of the event subscriptions: a recorder of callback
 * calls, the PTZ events of the head simulator published on the simulated
 * bus, and a fixture that leaves the subscriptions and the bus as it found
 * them and checks that every delivered event was freed exactly once. */
#pragma once

#include <eventbus_sim.h>
#include <gtest/gtest.h>
#include <ptzsim.h>

#include <mutex>
#include <string>
#include <vector>

#include "recordedtour/events.h"

namespace tour_test {

struct CallbackCall {
  std::string kind; /* "owner", "preset" or "move" */
  void *user_data;
  int value;         /* token, on_preset or is_moving */
  std::string owner; /* "owner" only */
  bool operator==(const CallbackCall &) const = default;
};
std::ostream &operator<<(std::ostream &out, const CallbackCall &c);

/* Every callback of the three kinds below appends a call here. */
std::vector<CallbackCall> calls();
void clear_calls();

void record_owner(gpointer user_data, gint32 token, const gchar *owner);
void record_preset(gpointer user_data, gint32 on_preset);
void record_move(gpointer user_data, gboolean is_moving);

/* Publishes event, taking it over, and waits until this process's
 * subscriptions have handled it. */
void publish(Event *event);
/* The simulator's PTZ events with these texts (ptzsim.h); a NULL text leaves
 * its value out. */
Event *preset_event(const char *topic2, const char *on_preset, const char *token = "5");
Event *move_event(const char *topic2, const char *is_moving);
Event *owner_event(const char *owner, const char *token);

/* The bus's record of calls while fn runs, with the id of each subscription
 * written as "#1", "#2" in the order the ids first appear, so that expected
 * sequences need not know the bus's numbers. */
std::vector<std::string> bus_calls(const std::function<void()> &fn);

EventBusStats bus_stats();

class EventTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override; /* ends every subscription; checks the frees */

private:
  EventBusStats before_{};
};

} // namespace tour_test
