/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

#include "fake_platform.h"

#include <string.h>

#include <eventbus.h>
#include <statuscache.h>

/* Answers the status cache read and the event bus consumer calls with fixed results and counts
   them in one shared record. An accepted subscription leaves its handler in last_handler, which
   fake_platform_deliver_owner calls directly, on the caller's thread. Default visibility lets a
   preloaded build of this code be found by symbol lookup. */
#define FAKE_API __attribute__((visibility("default")))

static FakePlatformCalls calls;
static EventHandler last_handler;

/* The member gives the struct a size: GNU C makes an empty struct 0 bytes, and g_new0 would then
   return NULL. */
struct _EventConsumer {
  int unused;
};
struct _SubscribeExpression {
  int pairs;
};
struct _Event {
  const char *names[2], *values[2];
};

FAKE_API int sc_get_group(const char *group, sc_entry *const *entries, int version) {
  (void)group;
  (void)version;
  static const int32_t values[] = {FAKE_PAN, FAKE_TILT, FAKE_ZOOM};
  int n = 0;
  /* Values go by position, not by entry name, until the NULL terminator or the third entry: two
     entries receive 111 and -222, and 2 is returned. */
  for (; entries[n] != NULL && n < 3; n++)
    *(int32_t *)entries[n]->value = values[n];
  calls.sc_get_group++;
  return n;
}

FAKE_API EventConsumer *event_consumer_new(const gchar *name) {
  (void)name;
  return g_new0(EventConsumer, 1);
}
FAKE_API void event_consumer_free(EventConsumer *consumer) { g_free(consumer); }
FAKE_API SubscribeExpression *subscribe_expression_new(void) {
  return g_new0(SubscribeExpression, 1);
}
FAKE_API gboolean subscribe_expression_add_key_value(SubscribeExpression *expression,
                                                     const gchar *name, const gchar *value) {
  (void)name;
  (void)value;
  expression->pairs++;
  return TRUE;
}
FAKE_API void subscribe_expression_free(SubscribeExpression *expression) { g_free(expression); }
FAKE_API gint32 event_consumer_subscribe(EventConsumer *consumer, SubscribeExpression *expression,
                                         EventHandler handler, gpointer user_data) {
  (void)consumer;
  (void)user_data;
  if (expression->pairs != 2)
    return 0;
  last_handler = handler;
  calls.subscribe++;
  return FAKE_SUBSCRIPTION_ID;
}
FAKE_API gboolean event_consumer_unsubscribe(EventConsumer *consumer, gint32 id, GError **error) {
  (void)consumer;
  (void)error;
  /* The comparison adds 1 for the known id and 0 for another. last_handler stays set, so a test
     can still deliver an event after unsubscribing. */
  calls.unsubscribe += id == FAKE_SUBSCRIPTION_ID;
  return TRUE;
}
FAKE_API gint event_get_index(Event *event, const gchar *name) {
  for (int i = 0; i < 2; i++)
    if (strcmp(event->names[i], name) == 0)
      return i;
  return -1;
}
FAKE_API const gchar *event_get_value(Event *event, const gchar *name) {
  gint i = event_get_index(event, name);
  return i < 0 ? NULL : event->values[i];
}
/* Counts without freeing, because the event is a local variable of fake_platform_deliver_owner. */
FAKE_API void event_free(Event *event) {
  (void)event;
  calls.events_freed++;
}

FAKE_API const FakePlatformCalls *fake_platform_calls(void) { return &calls; }

FAKE_API void fake_platform_deliver_owner(const char *owner, const char *token) {
  Event event = {{"queue_owner", "PTZConfigurationToken"}, {owner, token}};
  if (last_handler != NULL)
    last_handler(&event, NULL);
}
