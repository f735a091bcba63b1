// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* Consumers, subscriptions and the dispatch thread of the simulated bus.
 *
 * Published and received events wait in one queue; the dispatch thread takes
 * them in order and hands each matching subscription a copy of its own. The
 * subscription table is read and written under one mutex, which is released
 * while a handler runs; `running` names the subscription whose handler is
 * under way, so that an unsubscribe can wait for it. */
#include <atomic>

#include "bus.h"

// Serials are taken by pre-increment, so the first consumer has 1; they are used here only to name
// the handle in traces.
struct _EventConsumer {
  unsigned long serial;
  std::string name;
};

struct _SubscribeExpression {
  unsigned long serial;
  eventbus::Pairs pairs;
};

namespace eventbus {
namespace {

std::atomic<unsigned long> consumer_serials{0}, expression_serials{0};

// The consumer pointer is only compared, to check who owns the subscription. The pairs are a copy,
// so the entry does not depend on the expression it was made from.
struct Subscription {
  EventConsumer *consumer;
  Pairs pairs;
  EventHandler handler;
  gpointer user_data;
};

struct Pending {
  Pairs values;
  guint64 seq; /* order of a local publish; 0 for one from another process */
};

// The mutex m guards the queue, the table, the counters and the switches. The dispatch thread
// waits on work; done wakes those waiting for a handler to end or for an event to be finished.
struct Bus {
  std::mutex m;
  std::condition_variable work, done;
  std::deque<Pending> queue;
  std::map<gint32, Subscription> subs;
  gint32 next_id = 1;
  gint32 running = 0; /* subscription whose handler is under way */
  guint64 published_seq = 0, done_seq = 0, received = 0;
  guint32 waiting = 0;
  bool refuse_next = false, fail_next = false, held = false;
  std::thread::id dispatcher;
  DbusLink *link = nullptr;

  void dispatch_loop();
};

// Each wanted pair must be met, so an empty expression matches every event. Only the first value
// under a name counts: wanting a=1 fails against a=2, a=1, because the search stops at a=2.
bool matches(const Pairs &expression, const Pairs &values) {
  for (const auto &want : expression) {
    bool found = false;
    for (const auto &have : values)
      if (have.first == want.first) {
        found = have.second == want.second;
        break;
      }
    if (!found)
      return false;
  }
  return true;
}

void Bus::dispatch_loop() {
  std::unique_lock<std::mutex> lock(m);
  for (;;) {
    // While the bus is held, events stay in the queue in their order; the wait releases m, so
    // publishers can go on adding.
    work.wait(lock, [this] { return !queue.empty() && !held; });
    Pending p = std::move(queue.front());
    queue.pop_front();
    // The matching ids are collected first because handlers run unlocked and may change the table,
    // which could invalidate an iterator kept across the call. They run in ascending id order, and
    // a subscription added meanwhile does not get this event.
    std::vector<gint32> ids;
    for (const auto &[id, s] : subs)
      if (matches(s.pairs, p.values))
        ids.push_back(id);
    for (gint32 id : ids) {
      auto it = subs.find(id);
      if (it == subs.end()) /* unsubscribed by an earlier handler */
        continue;
      // Copied out under the lock, since the table entry may be erased as soon as m is released.
      EventHandler handler = it->second.handler;
      gpointer user_data = it->second.user_data;
      // Set before the lock is released, so that an unsubscribe that gets in between sees the
      // handler as under way and waits.
      running = id;
      lock.unlock();
      // The loop does not free this copy after the call; it passes to the handler.
      Event *copy = event_make(p.values);
      count_delivered();
      handler(copy, user_data);
      lock.lock();
      running = 0;
      // Notified after each handler, so that an unsubscribe need not wait for the event's
      // remaining handlers.
      done.notify_all();
    }
    // An event from another process must not touch done_seq: after local event 5, storing its 0
    // would leave a flush with target 5 waiting though its event is done.
    if (p.seq != 0)
      done_seq = p.seq;
    done.notify_all();
  }
}

// The first caller builds the bus, and the static's initialisation makes other threads wait until
// it is complete. The link is opened before the dispatch thread starts, and nothing in that step
// may call bus() on the same thread, as the initialisation cannot be re-entered.
Bus &bus() {
  static Bus *b = [] {
    Bus *nb = new Bus; /* lives as long as the process, like its thread */
    nb->link = dbus_link_open();
    std::thread t([nb] { nb->dispatch_loop(); });
    // The dispatch thread reads this id from within handlers, which it reaches only after taking m
    // itself, so writing it under m makes it visible there.
    std::lock_guard<std::mutex> lock(nb->m);
    nb->dispatcher = t.get_id();
    t.detach();
    return nb;
  }();
  return *b;
}

bool on_dispatcher(const Bus &b) { return std::this_thread::get_id() == b.dispatcher; }

std::string handle(char kind, unsigned long serial) {
  return std::string(1, kind) + std::to_string(trace_number(kind, serial));
}

/* Waits, with b.m held, until no handler of a subscription in ids is under
 * way, unless this is the dispatch thread. */
template <class Pred>
void wait_for_handler(Bus &b, std::unique_lock<std::mutex> &lock, Pred is_gone) {
  // The dispatch thread must not wait here: it would be waiting for the handler it is running.
  // Other callers must not hold a lock that the handler needs.
  if (b.running == 0 || !is_gone(b.running) || on_dispatcher(b))
    return;
  b.waiting++;
  b.done.wait(lock, [&] { return b.running == 0 || !is_gone(b.running); });
  b.waiting--;
}

} // namespace

unsigned long last_consumer_serial() { return consumer_serials.load(); }
unsigned long last_expression_serial() { return expression_serials.load(); }

void bus_receive(Pairs values) {
  Bus &b = bus();
  std::lock_guard<std::mutex> lock(b.m);
  b.received++;
  b.queue.push_back({std::move(values), 0});
  b.work.notify_one();
}

} // namespace eventbus

using namespace eventbus;

EVENTBUS_API GQuark eventbus_error_quark(void) {
  return g_quark_from_static_string("eventbus-error-quark");
}

EVENTBUS_API EventConsumer *event_consumer_new(const gchar *name) {
  bus();
  auto *c = new EventConsumer{++consumer_serials, name ? name : ""};
  if (tracing())
    trace("consumer_new " + c->name + " -> " + handle('C', c->serial));
  return c;
}

// All the consumer's subscriptions are erased under one lock before the wait, so no further
// handler of theirs can start: the dispatch loop looks each id up again. Called from a handler, it
// returns without waiting for that handler to end.
EVENTBUS_API void event_consumer_free(EventConsumer *consumer) {
  if (consumer == nullptr)
    return;
  if (tracing())
    trace("consumer_free " + handle('C', consumer->serial));
  Bus &b = bus();
  {
    std::unique_lock<std::mutex> lock(b.m);
    std::vector<gint32> dropped;
    for (auto it = b.subs.begin(); it != b.subs.end();)
      if (it->second.consumer == consumer) {
        dropped.push_back(it->first);
        it = b.subs.erase(it);
      } else {
        ++it;
      }
    wait_for_handler(b, lock, [&](gint32 id) {
      for (gint32 d : dropped)
        if (d == id)
          return true;
      return false;
    });
  }
  delete consumer;
}

EVENTBUS_API SubscribeExpression *subscribe_expression_new(void) {
  auto *x = new SubscribeExpression{++expression_serials, {}};
  if (tracing())
    trace("expression_new -> " + handle('X', x->serial));
  return x;
}

// Pairs are appended, not replaced: adding a=1 and then a=2 gives an expression that no event can
// match.
EVENTBUS_API gboolean subscribe_expression_add_key_value(SubscribeExpression *expression,
                                                         const gchar *name,
                                                         const gchar *value) {
  g_return_val_if_fail(expression != nullptr && name != nullptr && value != nullptr, FALSE);
  if (tracing())
    trace("expression_add " + handle('X', expression->serial) + " " + name + "=" + value);
  expression->pairs.emplace_back(name, value);
  return TRUE;
}

EVENTBUS_API void subscribe_expression_free(SubscribeExpression *expression) {
  if (expression == nullptr)
    return;
  if (tracing())
    trace("expression_free " + handle('X', expression->serial));
  delete expression;
}

EVENTBUS_API gint32 event_consumer_subscribe(EventConsumer *consumer,
                                             SubscribeExpression *expression,
                                             EventHandler handler, gpointer user_data) {
  g_return_val_if_fail(consumer != nullptr && expression != nullptr && handler != nullptr, 0);
  Bus &b = bus();
  gint32 id = 0;
  {
    std::lock_guard<std::mutex> lock(b.m);
    if (b.refuse_next) {
      b.refuse_next = false;
    } else {
      // Ids run from 1 to G_MAXINT32 and then start again at 1, skipping those still in use; 0 is
      // left to mean that no subscription was made.
      while (id <= 0 || b.subs.count(id) != 0) {
        id = b.next_id;
        b.next_id = b.next_id == G_MAXINT32 ? 1 : b.next_id + 1;
      }
      b.subs.emplace(id, Subscription{consumer, expression->pairs, handler, user_data});
    }
  }
  if (tracing())
    trace("subscribe " + handle('C', consumer->serial) + " " + handle('X', expression->serial) +
          (user_data ? " user_data=set" : " user_data=NULL") + " -> " + std::to_string(id));
  return id;
}

EVENTBUS_API gboolean event_consumer_unsubscribe(EventConsumer *consumer,
                                                 gint32 subscription_id, GError **error) {
  g_return_val_if_fail(consumer != nullptr, FALSE);
  g_return_val_if_fail(error == nullptr || *error == nullptr, FALSE);
  Bus &b = bus();
  gboolean ok = FALSE;
  {
    std::unique_lock<std::mutex> lock(b.m);
    auto it = b.subs.find(subscription_id);
    // A requested failure is used up by this call, whatever id it names, and leaves the table
    // unchanged.
    if (b.fail_next) {
      b.fail_next = false;
      g_set_error(error, EVENTBUS_ERROR, EVENTBUS_ERROR_FAILED,
                  "the bus failed to end subscription %d", (int)subscription_id);
    } else if (it == b.subs.end() || it->second.consumer != consumer) {
      g_set_error(error, EVENTBUS_ERROR, EVENTBUS_ERROR_NO_SUBSCRIPTION,
                  "no subscription %d of this consumer", (int)subscription_id);
    } else {
      // Erased before the wait, so that the handler cannot be started again while m is released.
      b.subs.erase(it);
      wait_for_handler(b, lock, [&](gint32 id) { return id == subscription_id; });
      ok = TRUE;
    }
  }
  if (tracing())
    trace("unsubscribe " + handle('C', consumer->serial) + " " + std::to_string(subscription_id) +
          (ok ? " -> ok" : " -> error"));
  return ok;
}

EVENTBUS_API void event_publish(Event *event) {
  // Noted before the next call, which frees the event.
  bool live = event != nullptr;
  Pairs values = event_take_values(event);
  if (!live) {
    g_critical("event_publish: no event");
    return;
  }
  Bus &b = bus();
  {
    std::lock_guard<std::mutex> lock(b.m);
    // Number and place in the queue are given under the same lock, so local events are finished in
    // rising order and done_seq covers all earlier ones. The values are copied because the link
    // needs them below.
    b.queue.push_back({values, ++b.published_seq});
    b.work.notify_one();
  }
  if (b.link != nullptr)
    dbus_link_send(b.link, values);
}

EVENTBUS_API void eventbus_flush(void) {
  Bus &b = bus();
  if (on_dispatcher(b))
    return;
  {
    std::unique_lock<std::mutex> lock(b.m);
    // Only events published before this point are waited for: with published_seq at 3, a later
    // event 4 does not prolong the flush. Received events are not counted, and while the bus is
    // held the wait lasts until it is released.
    guint64 target = b.published_seq;
    b.done.wait(lock, [&] { return b.done_seq >= target; });
  }
  if (b.link != nullptr)
    dbus_link_flush(b.link);
}

EVENTBUS_API void eventbus_sim_refuse_next_subscribe(void) {
  Bus &b = bus();
  std::lock_guard<std::mutex> lock(b.m);
  b.refuse_next = true;
}

EVENTBUS_API void eventbus_sim_hold(gboolean hold) {
  Bus &b = bus();
  std::lock_guard<std::mutex> lock(b.m);
  b.held = hold != FALSE;
  // Wakes the dispatch thread to test the condition again; after a release it takes up the queued
  // events.
  b.work.notify_one();
}

EVENTBUS_API void eventbus_sim_fail_next_unsubscribe(void) {
  Bus &b = bus();
  std::lock_guard<std::mutex> lock(b.m);
  b.fail_next = true;
}

EVENTBUS_API void eventbus_sim_get_stats(EventBusStats *stats) {
  g_return_if_fail(stats != nullptr);
  Bus &b = bus();
  {
    std::lock_guard<std::mutex> lock(b.m);
    stats->published = b.published_seq;
    stats->received = b.received;
    stats->subscriptions = (guint32)b.subs.size();
    stats->waiting = b.waiting;
  }
  events_stats(stats);
}

EVENTBUS_API const gchar *eventbus_sim_address(void) {
  Bus &b = bus();
  return b.link ? dbus_link_address(b.link) : nullptr;
}
