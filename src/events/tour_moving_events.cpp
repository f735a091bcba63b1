// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_moving_events"

#include "base/tour_api.h"
#include "events/channel_subscriptions.h"

namespace {

// Reports per channel whether movement is under way, as 1 or 0, from events on the bus. Enabling a
// channel first disables it, then registers the callback with the handler; the handler reduces the
// event's number to a flag inside the lambda it gives to deliver, together with topic2.
tour_events::ChannelFamily<MovingEventCallback> movements;

void moving_event_handler(Event *event, gpointer) {
  const tour_platform::EventBus &bus = *tour_platform::event_bus();
  if (bus.event_get_index(event, "topic2") >= 0 && bus.event_get_index(event, "is_moving") >= 0) {
    const gchar *topic2 = bus.event_get_value(event, "topic2");
    const gchar *is_moving = bus.event_get_value(event, "is_moving");
    // An is_moving text without a number is still delivered: it parses to 0, which reports not
    // moving.
    if (topic2 != nullptr && is_moving != nullptr)
      movements.deliver(topic2, [is_moving](MovingEventCallback callback, gpointer user_data) {
        /* The whole number counts: 4294967296 is moving. */
        callback(user_data, g_ascii_strtoll(is_moving, nullptr, 10) != 0 ? 1 : 0);
      });
  }
  bus.event_free(event);
}

} // namespace

TOUR_API void tour_moving_events_init(void) { movements.init_table(); }

TOUR_API void tour_moving_events_disable(gint32 channel) {
  // Lets a caller pass -1 without effect; enable has no such exception, and its range assertion
  // covers -1.
  if (channel == -1)
    return;
  tour_assert(channel > 0 && channel <= IMAGE_SOURCES);
  movements.disable(channel);
}

TOUR_API void tour_moving_events_enable(MovingEventCallback callback, gpointer user_data,
                                        gint32 channel) {
  tour_assert(callback != NULL);
  tour_assert(user_data != NULL);
  tour_assert(channel > 0 && channel <= IMAGE_SOURCES);
  // Ends the channel's earlier registration before the new one is made, so enabling twice replaces
  // the callback.
  tour_moving_events_disable(channel);
  movements.enable(callback, user_data, channel, "Move", moving_event_handler);
}
