/* The camera's event bus, as a stand-in for development builds.
 *
 * Consumers subscribe with an expression of name/value pairs and receive, on
 * the bus's dispatch thread, every event whose values match all the pairs.
 * Events are sets of named NUL-terminated texts. A process publishes events
 * with the publishing side below; when the environment variable
 * EVENTBUS_ADDRESS holds a D-Bus address, the bus of every process connected
 * to it is one bus, so events published in one process reach the consumers of
 * all the others. Without it the bus is private to the process.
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

/* ---- events ------------------------------------------------------------- */

/* The position of the value name in the event (0 or more), or -1 without
 * one. */
gint event_get_index(Event *event, const gchar *name);
/* The text of the value name, owned by the event; NULL without one. */
const gchar *event_get_value(Event *event, const gchar *name);
/* Frees an event. Freeing what is not a live event (twice, or a stray
 * pointer) is reported with g_critical, counted, and otherwise ignored. */
void event_free(Event *event);

/* ---- publishing --------------------------------------------------------- */

/* A new event without values; publish it or free it with event_free. */
Event *event_new(void);
/* Sets the value name of event to a copy of value, replacing an earlier value
 * of that name in its place. FALSE for a NULL argument. */
gboolean event_set_value(Event *event, const gchar *name, const gchar *value);
/* A new event from name, value, name, value, ..., NULL. */
Event *event_new_with_values(const gchar *first_name, ...) G_GNUC_NULL_TERMINATED;
/* Publishes event and takes it over. Each matching subscription, in this and
 * (when connected) every other process, receives a copy of its own. */
void event_publish(Event *event);
/* Returns when every event published by this process before the call has
 * been handled by every matching subscription of this process, and has left
 * for the other processes. On the dispatch thread it returns at once. */
void eventbus_flush(void);

/* ---- simulation controls ------------------------------------------------ */

#define EVENTBUS_ERROR (eventbus_error_quark())
GQuark eventbus_error_quark(void);
typedef enum {
  EVENTBUS_ERROR_NO_SUBSCRIPTION, /* the id is not one of the consumer's */
  EVENTBUS_ERROR_FAILED,          /* the failure made by eventbus_sim_fail_next_unsubscribe */
} EventBusError;

/* The next event_consumer_subscribe of this process returns 0. */
void eventbus_sim_refuse_next_subscribe(void);
/* The next event_consumer_unsubscribe of this process fails with
 * EVENTBUS_ERROR_FAILED and leaves the subscription in place. */
void eventbus_sim_fail_next_unsubscribe(void);

/* Counters of this process since it started. */
typedef struct {
  guint64 published;     /* events given to event_publish */
  guint64 received;      /* events received from other processes */
  guint64 delivered;     /* copies handed to handlers */
  guint64 freed;         /* live events freed with event_free */
  guint64 bad_frees;     /* event_free of what was not a live event */
  guint64 live;          /* events not yet freed or published */
  guint32 subscriptions; /* subscriptions in place now */
  guint32 waiting;       /* unsubscribes now waiting for a handler */
} EventBusStats;
void eventbus_sim_get_stats(EventBusStats *stats);

/* While tracing is on, every consumer-side call is recorded as one line, e.g.
 * "consumer_new Consumer -> C1", "expression_add X1 topic0=PTZController",
 * "subscribe C1 X1 user_data=NULL -> 1", "unsubscribe C1 1 -> ok",
 * "consumer_free C1", "get_index topic2 -> 0", "get_value topic2",
 * "event_free". Handles are numbered from 1 in the order they were made since
 * tracing was switched on. Switching it on clears the record. */
void eventbus_sim_trace(gboolean on);
/* The lines recorded so far, removed from the record; free with g_strfreev. */
gchar **eventbus_sim_take_trace(void);

/* The D-Bus address this process's bus is connected to, or NULL when the bus
 * is private to the process. */
const gchar *eventbus_sim_address(void);

G_END_DECLS

#endif
