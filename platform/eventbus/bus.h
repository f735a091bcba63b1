/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Inside of the simulated event bus: the process-wide state shared by its
 * files. Every lock is a std::mutex, so that thread checkers see each
 * hand-over between a publisher, the dispatch thread and a consumer. */
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "eventbus_sim.h"

#define EVENTBUS_API extern "C" __attribute__((visibility("default")))

namespace eventbus {

using Pairs = std::vector<std::pair<std::string, std::string>>;

/* events.cpp: event objects and the registry of live ones. */
Event *event_make(Pairs values); /* a live event holding values */
Pairs event_take_values(Event *event); /* empties and frees a live event; false pointer: empty */
void events_stats(EventBusStats *stats);
void count_delivered();

/* trace.cpp: the record of consumer-side calls. */
bool tracing();
void trace(const std::string &line);
int trace_number(char kind, unsigned long serial); /* handle number since tracing began */
unsigned long last_consumer_serial(); /* from bus.cpp */
unsigned long last_expression_serial();

/* dbus_link_loader.cpp: the link to the other processes, through the module
 * of dbus_link.c (link_module.h). */
struct DbusLink;
DbusLink *dbus_link_open(); /* NULL when EVENTBUS_ADDRESS is unset or unusable */
const char *dbus_link_address(DbusLink *link);
void dbus_link_send(DbusLink *link, const Pairs &values);
void dbus_link_flush(DbusLink *link);

/* bus.cpp: the dispatcher; received events from other processes enter
 * here. */
void bus_receive(Pairs values);

} // namespace eventbus
