/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The publishing side and the controls of the simulated event bus, for
 * tests, tools and simulator processes; the device's bus has none of this.
 * Every function is thread-safe. */
#ifndef EVENTBUS_SIM_H
#define EVENTBUS_SIM_H

#include <eventbus.h>

G_BEGIN_DECLS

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

/* The next event_consumer_subscribe of this process returns 0. */
void eventbus_sim_refuse_next_subscribe(void);
/* The next event_consumer_unsubscribe of this process fails with
 * EVENTBUS_ERROR_FAILED and leaves the subscription in place. */
void eventbus_sim_fail_next_unsubscribe(void);

/* While held, published and received events wait in the queue and nothing
 * is dispatched; releasing dispatches them in order. eventbus_flush waits for
 * the release. */
void eventbus_sim_hold(gboolean hold);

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
