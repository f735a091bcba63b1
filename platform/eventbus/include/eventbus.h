/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The camera's event bus, as a stand-in for development builds: the
 * consumer side, which is all a client of the bus uses.
 *
 * Consumers subscribe with an expression of name/value pairs and receive, on
 * the bus's dispatch thread, every event whose values match all the pairs.
 * Events are sets of named NUL-terminated texts. Events are published with
 * eventbus_sim.h; when the environment variable EVENTBUS_ADDRESS holds a
 * D-Bus address, the bus of every process connected to it is one bus, so
 * events published in one process reach the consumers of all the others.
 * Without it the bus is private to the process.
 *
 * Every function is thread-safe. */
#ifndef EVENTBUS_H
#define EVENTBUS_H

#include <glib.h>

G_BEGIN_DECLS

typedef struct _EventConsumer EventConsumer;
typedef struct _SubscribeExpression SubscribeExpression;
typedef struct _Event Event;

/* Runs on the dispatch thread with an event that now belongs to the handler,
 * which frees it with event_free; user_data is the pointer given to
 * event_consumer_subscribe. */
typedef void (*EventHandler)(Event *event, gpointer user_data);

/* ---- consumers ---------------------------------------------------------- */

/* A new consumer; name is for diagnostics and need not be unique. Free it with
 * event_consumer_free. */
EventConsumer *event_consumer_new(const gchar *name);
/* Drops the consumer's remaining subscriptions (waiting as
 * event_consumer_unsubscribe does) and frees it. NULL is ignored. */
void event_consumer_free(EventConsumer *consumer);

/* An empty expression: it matches every event. Free it with
 * subscribe_expression_free; subscriptions keep copies of its pairs. */
SubscribeExpression *subscribe_expression_new(void);
/* Adds the pair name = value; a matching event has a value of that name with
 * exactly that text. FALSE for a NULL argument. */
gboolean subscribe_expression_add_key_value(SubscribeExpression *expression,
                                            const gchar *name,
                                            const gchar *value);
void subscribe_expression_free(SubscribeExpression *expression);

/* Subscribes handler to the events that match expression. Returns the
 * subscription id, greater than 0, or 0 when the bus refuses the
 * subscription. */
gint32 event_consumer_subscribe(EventConsumer *consumer,
                                SubscribeExpression *expression,
                                EventHandler handler, gpointer user_data);
/* Ends a subscription of consumer. Once it returns, the subscription's handler
 * does not run again: a run under way on the dispatch thread is waited for,
 * except when this is called on the dispatch thread itself, where it returns
 * at once. FALSE with *error set (EVENTBUS_ERROR) when the id is not one of
 * the consumer's subscriptions or the bus fails. */
gboolean event_consumer_unsubscribe(EventConsumer *consumer,
                                    gint32 subscription_id, GError **error);

/* The domain of the errors of event_consumer_unsubscribe. */
#define EVENTBUS_ERROR (eventbus_error_quark())
GQuark eventbus_error_quark(void);
typedef enum {
  EVENTBUS_ERROR_NO_SUBSCRIPTION, /* the id is not one of the consumer's */
  EVENTBUS_ERROR_FAILED,          /* the bus failed */
} EventBusError;

/* ---- events ------------------------------------------------------------- */

/* The position of the value name in the event (0 or more), or -1 without
 * one. */
gint event_get_index(Event *event, const gchar *name);
/* The text of the value name, owned by the event; NULL without one. */
const gchar *event_get_value(Event *event, const gchar *name);
/* Frees an event. Freeing what is not a live event (twice, or a stray
 * pointer) is reported with g_critical, counted, and otherwise ignored. */
void event_free(Event *event);

G_END_DECLS

#endif
