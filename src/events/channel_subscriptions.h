/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The per-channel subscriptions shared by the preset and the movement
 * families: a table of IMAGE_SOURCES entries, entry n - 1 for channel n, each
 * with a consumer and a subscription of its own on the event bus. Each
 * subscription names its channel ("topic2" = "Channel_<n>") beside the
 * family's topic, so that it receives the events of that channel alone, and
 * an event calls its channel's callback once however many channels are
 * enabled. The handler still routes each event by its "topic2" text to the
 * first live entry of that channel name, not by the subscription it came
 * through.
 *
 * Each family keeps one ChannelFamily in static storage, zero at load, and
 * does its own argument checks, so that they name its module and functions;
 * what follows is the part the families share. */
#pragma once

#include <mutex>

#include "events/callback_gate.h"
#include "platform/eventbus_api.h"
#include "recordedtour/events.h"

namespace tour_events {

template <class Callback> struct ChannelSubscriber {
  EventConsumer *consumer;  /* not NULL while the entry holds a subscription */
  gint32 subscription_id;   /* live only while greater than 0 */
  Callback callback;
  gpointer user_data;
  gchar *channel_name;      /* "Channel_%d", owned */
};

template <class Callback> class ChannelFamily {
public:
  /* The table initialisation: empties every entry, on its first call only. */
  void init_table() {
    std::lock_guard<Mutex> lock(gate_.mutex);
    if (initialised_ != 0)
      return;
    for (int i = 0; i < IMAGE_SOURCES; i++)
      table_[i] = {};
    initialised_ = 1;
  }

  /* Releases the entry of channel (1 to IMAGE_SOURCES) if it holds a
   * consumer. Once it returns, no callback of the channel is under way on
   * another thread, even when the entry was found empty (a callback that
   * disabled its own channel emptied it without waiting for itself). */
  void disable(gint32 channel) {
    ChannelSubscriber<Callback> taken;
    {
      std::lock_guard<Mutex> lock(gate_.mutex);
      taken = replace(channel - 1, {});
    }
    release(taken);
  }

  /* Subscribes a new consumer for channel (whose entry the caller has just
   * disabled) with the pairs topic0 = PTZController, topic1 = topic1 and
   * topic2 = the channel's name, and fills the entry; the entry takes part
   * in routing from then on. */
  void enable(Callback callback, gpointer user_data, gint32 channel, const char *topic1,
              EventHandler handler) {
    /* Without a bus (its failure to load is logged once) the channel stays
     * empty, as after a refused subscription: no events, nothing to release. */
    const tour_platform::EventBus *bus = tour_platform::event_bus();
    if (bus == nullptr)
      return;
    EventConsumer *consumer = bus->event_consumer_new("Consumer");
    gchar *name = g_strdup_printf("Channel_%d", (int)channel);
    SubscribeExpression *expression = bus->subscribe_expression_new();
    bus->subscribe_expression_add_key_value(expression, "topic0", "PTZController");
    bus->subscribe_expression_add_key_value(expression, "topic1", topic1);
    bus->subscribe_expression_add_key_value(expression, "topic2", name);
    gint32 id = bus->event_consumer_subscribe(consumer, expression, handler, nullptr);
    /* The entry is filled in one step once the subscription exists, so that
     * neither the handler nor a disable on another thread (a callback may
     * disable any channel) ever sees it half made. Should another thread
     * have enabled the channel meanwhile, that subscription gives way. */
    ChannelSubscriber<Callback> displaced;
    {
      std::lock_guard<Mutex> lock(gate_.mutex);
      displaced = replace(channel - 1, {consumer, id, callback, user_data, name});
    }
    bus->subscribe_expression_free(expression);
    release(displaced);
  }

  /* Calls the callback of the first live entry named topic2, through
   * invoke(callback, user_data); false when there is none. */
  template <class Invoke> bool deliver(const char *topic2, Invoke invoke) {
    CallbackGate::Call call;
    Callback callback = nullptr;
    gpointer user_data = nullptr;
    {
      std::lock_guard<Mutex> lock(gate_.mutex);
      int target = -1;
      for (int i = 0; i < IMAGE_SOURCES && target < 0; i++)
        if (table_[i].subscription_id > 0 && g_strcmp0(table_[i].channel_name, topic2) == 0)
          target = i;
      if (target < 0 || table_[target].callback == nullptr)
        return false;
      callback = table_[target].callback;
      user_data = table_[target].user_data;
      gate_.enter(&call, target);
    }
    invoke(callback, user_data);
    std::lock_guard<Mutex> lock(gate_.mutex);
    gate_.leave(&call);
    return true;
  }

private:
  /* With the lock held: puts with into entry i and returns what it held,
   * once no callback of the channel begun before is under way on another
   * thread any more, whatever the entry held. The entry is written before
   * the wait, so that nothing can slip in between. */
  ChannelSubscriber<Callback> replace(int i, const ChannelSubscriber<Callback> &with) {
    ChannelSubscriber<Callback> old = table_[i];
    table_[i] = with;
    gate_.wait_idle(i);
    return old;
  }

  /* Without the lock: ends the subscription of an entry that held a
   * consumer (whatever its id), then frees the consumer and the channel name;
   * an error of the bus is dropped. */
  static void release(const ChannelSubscriber<Callback> &entry) {
    if (entry.consumer == nullptr)
      return;
    const tour_platform::EventBus *bus = tour_platform::event_bus();
    GError *error = nullptr;
    bus->event_consumer_unsubscribe(entry.consumer, entry.subscription_id, &error);
    bus->event_consumer_free(entry.consumer);
    g_free(entry.channel_name);
    if (error != nullptr)
      g_error_free(error);
  }

  ChannelSubscriber<Callback> table_[IMAGE_SOURCES] = {};
  gint32 initialised_ = 0;
  CallbackGate gate_;
};

} // namespace tour_events
