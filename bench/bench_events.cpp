// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* The cost of the library's preset handler per delivered event, against its
 * floor: a bare handler on the same bus that asks for and reads the same
 * three values, parses them and frees the event. Each iteration queues a
 * batch of preset events of channel 3 on the held bus (not timed), then
 * releases it and waits until all are handled (timed), so the time is the
 * dispatch of the batch: the bus's copies and the handlers. With the argument
 * n, n channels (3 onwards) are enabled: the bus matches every event against
 * their n subscriptions, each naming its channel, and hands it to channel
 * 3's alone. */
#include <benchmark/benchmark.h>
#include <eventbus_sim.h>
#include <glib.h>
#include <ptzsim.h>

#include <vector>

#include "recordedtour/events.h"

namespace {

constexpr int kBatch = 1000;
int sink;

void dispatch_batch(benchmark::State &state) {
  state.PauseTiming();
  eventbus_sim_hold(TRUE);
  for (int i = 0; i < kBatch; i++)
    event_publish(ptzsim_preset_event_new("Channel_3", "1", "5"));
  state.ResumeTiming();
  eventbus_sim_hold(FALSE);
  eventbus_flush();
}

void bare_handler(Event *event, gpointer) {
  if (event_get_index(event, PTZSIM_TOPIC2) >= 0 &&
      event_get_index(event, PTZSIM_ON_PRESET) >= 0 &&
      event_get_index(event, PTZSIM_PRESET_TOKEN) >= 0) {
    const char *topic2 = event_get_value(event, PTZSIM_TOPIC2);
    const char *on_preset = event_get_value(event, PTZSIM_ON_PRESET);
    if (g_ascii_strtoll(event_get_value(event, PTZSIM_PRESET_TOKEN), nullptr, 10) != -1 &&
        g_strcmp0(topic2, "Channel_3") == 0)
      sink += (int)g_ascii_strtoll(on_preset, nullptr, 10);
  }
  event_free(event);
}

void count_preset(gpointer, gint32 on_preset) { sink += on_preset; }

void BM_BareHandler(benchmark::State &state) {
  std::vector<std::pair<EventConsumer *, gint32>> subs;
  for (int c = 3; c < 3 + state.range(0); c++) {
    EventConsumer *consumer = event_consumer_new("Consumer");
    SubscribeExpression *x = subscribe_expression_new();
    char channel[PTZSIM_NAME_SIZE];
    subscribe_expression_add_key_value(x, PTZSIM_TOPIC0, PTZSIM_CONTROLLER);
    subscribe_expression_add_key_value(x, PTZSIM_TOPIC1, PTZSIM_PRESETS);
    subscribe_expression_add_key_value(x, PTZSIM_TOPIC2, ptzsim_channel_name(channel, c));
    subs.push_back({consumer, event_consumer_subscribe(consumer, x, bare_handler, nullptr)});
    subscribe_expression_free(x);
  }
  for (auto _ : state)
    dispatch_batch(state);
  state.SetItemsProcessed(state.iterations() * kBatch);
  for (auto &[consumer, id] : subs) {
    event_consumer_unsubscribe(consumer, id, nullptr);
    event_consumer_free(consumer);
  }
}

void BM_PresetHandler(benchmark::State &state) {
  static int ud[IMAGE_SOURCES + 1];
  initialize_subscriber_queue();
  for (int c = 3; c < 3 + state.range(0); c++)
    preset_events_init(count_preset, &ud[c], c);
  for (auto _ : state)
    dispatch_batch(state);
  state.SetItemsProcessed(state.iterations() * kBatch);
  for (int c = 1; c <= IMAGE_SOURCES; c++)
    preset_events_cleanup(c);
}

BENCHMARK(BM_BareHandler)->Arg(1)->Arg(9)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PresetHandler)->Arg(1)->Arg(9)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
