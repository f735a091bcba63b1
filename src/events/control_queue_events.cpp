// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

// The module named in the messages, which callers see: it keeps its name
// from before the file was named after its API.
#define G_LOG_DOMAIN "queue_owner_update"

#include <mutex>

#include "base/tour_api.h"
#include "events/callback_gate.h"
#include "platform/eventbus_api.h"
#include "recordedtour/events.h"

namespace {

/* The process's one control-queue subscription. */
struct ControlQueueSubscription {
  EventConsumer *consumer;
  gint32 subscription_id; /* subscribed only while greater than 0 */
  ControlQueueOwnerCallback callback;
  gpointer user_data;
};

ControlQueueSubscription record;
tour_events::CallbackGate gate;
constexpr int CONTROL_QUEUE_SLOT = 0; /* the gate's one slot */

void control_queue_event_handler(Event *event, gpointer) {
  const tour_platform::EventBus &bus = *tour_platform::event_bus();
  if (bus.event_get_index(event, "queue_owner") >= 0 &&
      bus.event_get_index(event, "PTZConfigurationToken") >= 0) {
    const gchar *owner = bus.event_get_value(event, "queue_owner");
    const gchar *token_text = bus.event_get_value(event, "PTZConfigurationToken");
    if (owner != nullptr && token_text != nullptr) {
      gint32 token = (gint32)(guint32)g_ascii_strtoll(token_text, nullptr, 10);
      tour_events::CallbackGate::Call call;
      ControlQueueOwnerCallback callback;
      gpointer user_data;
      {
        std::lock_guard<tour_events::Mutex> lock(gate.mutex);
        callback = record.callback;
        user_data = record.user_data;
        if (callback != nullptr)
          gate.enter(&call, CONTROL_QUEUE_SLOT);
      }
      if (callback != nullptr) {
        callback(user_data, token, owner);
        std::lock_guard<tour_events::Mutex> lock(gate.mutex);
        gate.leave(&call);
      }
    }
  }
  bus.event_free(event);
}

} // namespace

TOUR_API void control_queue_events_init(ControlQueueOwnerCallback callback,
                                        gpointer user_data) {
  tour_assert(callback != NULL);
  /* Without a bus (its failure to load is logged once) the record stays as
   * after a refused subscription: no events, and cleanup does nothing. */
  const tour_platform::EventBus *bus = tour_platform::event_bus();
  EventConsumer *consumer = bus != nullptr ? bus->event_consumer_new("Consumer") : nullptr;
  {
    std::lock_guard<tour_events::Mutex> lock(gate.mutex);
    record.consumer = consumer;
    record.callback = callback;
    record.user_data = user_data;
    if (bus == nullptr)
      record.subscription_id = 0;
  }
  if (bus == nullptr)
    return;
  SubscribeExpression *expression = bus->subscribe_expression_new();
  bus->subscribe_expression_add_key_value(expression, "topic0", "PTZController");
  bus->subscribe_expression_add_key_value(expression, "topic1", "ControlQueue");
  gint32 id = bus->event_consumer_subscribe(consumer, expression, control_queue_event_handler,
                                            nullptr);
  {
    std::lock_guard<tour_events::Mutex> lock(gate.mutex);
    record.subscription_id = id;
    if (id <= 0) /* refused: cleanup will not release it */
      record.consumer = nullptr;
  }
  if (id <= 0)
    bus->event_consumer_free(consumer);
  bus->subscribe_expression_free(expression);
}

/* Whether or not there is a subscription to end, a control-queue callback
 * under way on another thread is waited for: one that ran cleanup itself
 * emptied the record without waiting for itself. */
TOUR_API void control_queue_events_cleanup(void) {
  ControlQueueSubscription taken;
  {
    std::lock_guard<tour_events::Mutex> lock(gate.mutex);
    const bool subscribed = record.subscription_id > 0;
    taken = record;
    if (subscribed)
      record = {};
    gate.wait_idle(CONTROL_QUEUE_SLOT);
    if (!subscribed)
      return;
  }
  const tour_platform::EventBus *bus = tour_platform::event_bus();
  GError *error = nullptr;
  bus->event_consumer_unsubscribe(taken.consumer, taken.subscription_id, &error);
  bus->event_consumer_free(taken.consumer);
  if (error != nullptr)
    g_error_free(error);
}
