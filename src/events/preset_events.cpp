// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

// The module named in the messages, which callers see: it keeps its name
// from before the file was named after its API.
#define G_LOG_DOMAIN "preset_at_position"

#include "base/tour_api.h"
#include "events/channel_subscriptions.h"

namespace {

// Turns preset events from the bus into callbacks registered per channel. Init ends what the
// channel had, then enables the new callback with the handler; the handler checks each event and
// gives the shared family object topic2 and a lambda that makes the call.
tour_events::ChannelFamily<PresetEventCallback> presets;

void preset_event_handler(Event *event, gpointer) {
  const tour_platform::EventBus &bus = *tour_platform::event_bus();
  if (bus.event_get_index(event, "topic2") >= 0 && bus.event_get_index(event, "on_preset") >= 0 &&
      bus.event_get_index(event, "PresetToken") >= 0) {
    const gchar *topic2 = bus.event_get_value(event, "topic2");
    const gchar *on_preset = bus.event_get_value(event, "on_preset");
    const gchar *token = bus.event_get_value(event, "PresetToken");
    // A PresetToken of "-1" drops the event; text that holds no number parses to 0 and passes.
    if (topic2 != nullptr && on_preset != nullptr && token != nullptr &&
        g_ascii_strtoll(token, nullptr, 10) != -1)
      presets.deliver(topic2, [on_preset](PresetEventCallback callback, gpointer user_data) {
        // Keeps the low 32 bits of the parsed number, so "4294967295" reaches the callback as -1.
        callback(user_data, (gint32)(guint32)g_ascii_strtoll(on_preset, nullptr, 10));
      });
  }
  // Reached on each path, so an event that lacks a key is freed too.
  bus.event_free(event);
}

} // namespace

TOUR_API void initialize_subscriber_queue(void) { presets.init_table(); }

TOUR_API void preset_events_cleanup(gint32 channel) {
  // -1 is accepted and does nothing, while 0 goes on to the range assertion.
  if (channel == -1)
    return;
  tour_assert(channel > 0 && channel <= IMAGE_SOURCES);
  presets.disable(channel);
}

TOUR_API void preset_events_init(PresetEventCallback callback, gpointer user_data,
                                 gint32 channel) {
  tour_assert(callback != NULL);
  tour_assert(user_data != NULL);
  tour_assert(channel > 0 && channel <= IMAGE_SOURCES);
  preset_events_cleanup(channel);
  presets.enable(callback, user_data, channel, "PTZPresets", preset_event_handler);
}
