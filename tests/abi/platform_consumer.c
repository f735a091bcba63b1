/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* A C99 simulator of the platform, as a developer writes one against the
 * installed stand-ins: it includes their headers by their plain names, found
 * through the stand-ins' pkg-config modules alone, publishes one value
 * group and one event, and reads both back. */
#include <eventbus_sim.h>
#include <statuscache_sim.h>

#include <stdio.h>
#include <string.h>

static int channel_3_events;

static void on_event(Event *event, gpointer user_data) {
  const char *topic2 = event_get_value(event, "topic2");
  (void)user_data;
  if (topic2 != NULL && strcmp(topic2, "Channel_3") == 0)
    channel_3_events++;
  event_free(event);
}

int main(void) {
  const sc_sim_value published[] = {{"PAN_MECH_STEPS", 1200}};
  int32_t pan = 0;
  sc_entry entry = {"PAN_MECH_STEPS", SC_TYPE_INT32, &pan, SC_ENTRY_NO_FLAGS};
  sc_entry *const entries[] = {&entry, NULL};
  EventConsumer *consumer;
  SubscribeExpression *expression;
  gint32 id;

  if (sc_sim_set_values("PTZ_POSITION_IS0", published, 1) != 0 ||
      sc_get_group("PTZ_POSITION_IS0", entries, SC_ENTRY_VERSION) != 1 || pan != 1200) {
    fprintf(stderr, "platform consumer: the status cache gave pan %d\n", (int)pan);
    return 1;
  }

  consumer = event_consumer_new("platform consumer");
  expression = subscribe_expression_new();
  subscribe_expression_add_key_value(expression, "topic0", "PTZController");
  subscribe_expression_add_key_value(expression, "topic2", "Channel_3");
  id = event_consumer_subscribe(consumer, expression, on_event, NULL);
  subscribe_expression_free(expression);
  event_publish(event_new_with_values("topic0", "PTZController", "topic2", "Channel_3", NULL));
  event_publish(event_new_with_values("topic0", "PTZController", "topic2", "Channel_4", NULL));
  eventbus_flush();
  event_consumer_unsubscribe(consumer, id, NULL);
  event_consumer_free(consumer);
  if (id <= 0 || channel_3_events != 1) {
    fprintf(stderr, "platform consumer: subscription %d received %d events of channel 3\n",
            (int)id, channel_3_events);
    return 1;
  }
  printf("platform consumer: status cache and event bus through their pkg-config modules\n");
  return 0;
}
