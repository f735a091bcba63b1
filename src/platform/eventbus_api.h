/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The event bus's functions, as the library calls them: through a table
 * filled at the first use (platform/loader.h). */
#pragma once

#include <eventbus.h>

/* Every function of the event bus that the library calls, in table order. */
#define TOUR_EVENTBUS_FUNCTIONS(X)                                             \
  X(event_consumer_new)                                                        \
  X(event_consumer_free)                                                       \
  X(subscribe_expression_new)                                                  \
  X(subscribe_expression_add_key_value)                                        \
  X(subscribe_expression_free)                                                 \
  X(event_consumer_subscribe)                                                  \
  X(event_consumer_unsubscribe)                                                \
  X(event_get_index)                                                           \
  X(event_get_value)                                                           \
  X(event_free)

namespace tour_platform {

struct EventBus {
#define TOUR_EVENTBUS_MEMBER(f) decltype(&::f) f;
  TOUR_EVENTBUS_FUNCTIONS(TOUR_EVENTBUS_MEMBER)
#undef TOUR_EVENTBUS_MEMBER
};

/* The table, loading the event bus on the first call; NULL when it cannot be
 * loaded (logged once). A consumer or an event exists only once the table
 * does, so code that holds one may take the table as given. */
const EventBus *event_bus();

} // namespace tour_platform
