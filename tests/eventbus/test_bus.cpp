// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* The simulated event bus in one process: matching, the dispatch thread,
 * unsubscribing (also while a handler is under way), the simulated
 * failures and the counted frees. */
#include <eventbus_sim.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

/* Collects what the handler saw; user data of the subscriptions. */
struct Sink {
  // Handlers push under this lock on the bus's dispatch thread. The tests read the vectors without
  // it, but only after eventbus_flush(), so a check placed before the flush would race with
  // collect().
  std::mutex m;
  std::vector<std::string> events; /* "n" of each event */
  // Filled in step with events: entry i is the thread that handled events[i].
  std::vector<std::thread::id> threads;
};

// Records one event and then frees it, since a handler owns the event it is given. The value of
// "n" is copied into a std::string first, because event_free() comes after. An event without "n"
// is recorded as "-", so it still shows up in the comparisons.
void collect(Event *event, gpointer user_data) {
  auto *s = static_cast<Sink *>(user_data);
  {
    std::lock_guard<std::mutex> lock(s->m);
    const char *n = event_get_value(event, "n");
    s->events.push_back(n ? n : "-");
    s->threads.push_back(std::this_thread::get_id());
  }
  event_free(event);
}

// Takes a flat list of names and values, so {"n", "1"} sets n to 1. The count must be even: the
// loop steps by two and stops on equality with end(), which an odd list would jump over.
void publish(std::initializer_list<const char *> pairs) {
  Event *e = event_new();
  for (auto it = pairs.begin(); it != pairs.end(); it += 2)
    event_set_value(e, it[0], it[1]);
  event_publish(e);
}

// Ties one consumer and one subscription to a scope. Declare it after the Sink or Gate it points
// to: locals are destroyed in reverse order, so the subscription ends while the handler's data
// still exists.
struct Subscription {
  EventConsumer *consumer = event_consumer_new("test");
  gint32 id = 0;
  Subscription(std::initializer_list<const char *> pairs, EventHandler handler, gpointer data) {
    SubscribeExpression *x = subscribe_expression_new();
    for (auto it = pairs.begin(); it != pairs.end(); it += 2)
      subscribe_expression_add_key_value(x, it[0], it[1]);
    // Not checked here: a refused subscription leaves id at 0, and the tests look at it
    // themselves.
    id = event_consumer_subscribe(consumer, x, handler, data);
    subscribe_expression_free(x);
  }
  // Frees the consumer without unsubscribing first, which also covers tests that have already
  // unsubscribed or were refused.
  ~Subscription() { event_consumer_free(consumer); }
};

// Checks around each test that no event and no subscription is left behind. The counters belong to
// the whole process, so they are compared with a snapshot from SetUp() and not with zero. The
// locals of a test body are gone by the time TearDown() runs, so their consumers are already
// freed.
class EventBus : public ::testing::Test {
protected:
  void SetUp() override {
    // An address inherited from the environment could link this process to others, whose events
    // would upset the exact lists and counts expected below.
    g_unsetenv("EVENTBUS_ADDRESS");
    eventbus_sim_get_stats(&before);
  }
  void TearDown() override {
    // Events still queued would count as live, so they are handled first.
    eventbus_flush();
    EventBusStats after{};
    eventbus_sim_get_stats(&after);
    EXPECT_EQ(after.live, before.live);
    EXPECT_EQ(after.subscriptions, before.subscriptions);
  }
  EventBusStats before{};
};

// An empty expression matches every event, so any acts as the control for both. Event 3 lacks
// topic1, event 4 differs in case, event 5 has a trailing space and event 6 has neither topic.
TEST_F(EventBus, MatchesEveryPairOfTheExpression) {
  Sink both, any;
  Subscription a({"topic0", "PTZ", "topic1", "Move"}, collect, &both);
  Subscription b({}, collect, &any);
  ASSERT_GT(a.id, 0);
  ASSERT_GT(b.id, a.id);
  publish({"topic0", "PTZ", "topic1", "Move", "n", "1"});
  publish({"n", "2", "topic1", "Move", "topic0", "PTZ"}); /* order does not matter */
  publish({"topic0", "PTZ", "n", "3"});
  publish({"topic0", "PTZ", "topic1", "move", "n", "4"});
  publish({"topic0", "PTZ", "topic1", "Move ", "n", "5"});
  publish({"n", "6"});
  eventbus_flush();
  EXPECT_EQ(both.events, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(any.events, (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
}

/* The channel subscriptions of the tour library: three pairs, the third
 * naming one channel. Each receives the events of its own channel name, whole
 * and exact, and nothing of another channel or of none. */
TEST_F(EventBus, MatchesTheChannelPairExactly) {
  // The names are picked to expose loose matching. Comparing by prefix would give one the events
  // 1, 2 and 9; ignoring case would add 4 to three, trimming spaces would add 5, and comparing the
  // number would add 6.
  Sink one, eleven, three;
  Subscription a({"topic0", "PTZController", "topic1", "Move", "topic2", "Channel_1"}, collect,
                 &one);
  Subscription b({"topic0", "PTZController", "topic1", "Move", "topic2", "Channel_11"}, collect,
                 &eleven);
  Subscription c({"topic0", "PTZController", "topic1", "Move", "topic2", "Channel_3"}, collect,
                 &three);
  const struct {
    const char *n, *topic2; /* topic2 NULL: the event has none */
  } events[] = {
      {"1", "Channel_1"}, {"2", "Channel_11"}, {"3", "Channel_3"}, {"4", "channel_3"},
      {"5", "Channel_3 "}, {"6", "Channel_03"}, {"7", "Channel_"}, {"8", ""},
      {"9", "Channel_111"}, {"10", nullptr},
  };
  for (const auto &e : events) {
    if (e.topic2 != nullptr)
      publish({"topic0", "PTZController", "topic1", "Move", "topic2", e.topic2, "n", e.n});
    else
      publish({"topic0", "PTZController", "topic1", "Move", "n", e.n});
  }
  /* The pairs in another order, and another topic of the same channel. */
  publish({"topic2", "Channel_3", "n", "11", "topic1", "Move", "topic0", "PTZController"});
  publish({"topic0", "PTZController", "topic1", "PTZPresets", "topic2", "Channel_3", "n", "12"});
  eventbus_flush();
  EXPECT_EQ(one.events, (std::vector<std::string>{"1"}));
  EXPECT_EQ(eleven.events, (std::vector<std::string>{"2"}));
  EXPECT_EQ(three.events, (std::vector<std::string>{"3", "11"}));
}

// The event carries topic0 alone. Had the subscription kept a reference to the expression, the
// later topic1 pair would be required too and the sink would stay empty.
TEST_F(EventBus, ExpressionIsCopiedWhenSubscribing) {
  Sink sink;
  EventConsumer *c = event_consumer_new("test");
  SubscribeExpression *x = subscribe_expression_new();
  subscribe_expression_add_key_value(x, "topic0", "A");
  gint32 id = event_consumer_subscribe(c, x, collect, &sink);
  subscribe_expression_add_key_value(x, "topic1", "B"); /* too late to count */
  subscribe_expression_free(x);
  publish({"topic0", "A", "n", "1"});
  eventbus_flush();
  EXPECT_EQ(sink.events, (std::vector<std::string>{"1"}));
  EXPECT_TRUE(event_consumer_unsubscribe(c, id, nullptr));
  event_consumer_free(c);
}

TEST_F(EventBus, DeliversCopiesOnTheDispatchThread) {
  Sink one, two;
  Subscription a({}, collect, &one), b({}, collect, &two);
  EventBusStats s0{}, s1{};
  eventbus_sim_get_stats(&s0);
  publish({"n", "1"});
  eventbus_flush();
  eventbus_sim_get_stats(&s1);
  // Asserted, not expected, because the checks below index element 0.
  ASSERT_EQ(one.threads.size(), 1u);
  ASSERT_EQ(two.threads.size(), 1u);
  EXPECT_NE(one.threads[0], std::this_thread::get_id());
  EXPECT_EQ(one.threads[0], two.threads[0]);
  EXPECT_EQ(s1.published - s0.published, 1u);
  // One publish with two matching subscriptions: published rises by 1, delivered by 2, and freed
  // by the 2 calls made in collect().
  EXPECT_EQ(s1.delivered - s0.delivered, 2u);
  EXPECT_EQ(s1.freed - s0.freed, 2u) << "each subscription gets a copy of its own";
  EXPECT_EQ(s1.bad_frees, s0.bad_frees);
}

TEST_F(EventBus, UnsubscribeEndsDeliveryAndReportsBadIds) {
  Sink sink;
  Subscription a({}, collect, &sink);
  EventConsumer *other = event_consumer_new("other");
  GError *error = nullptr;
  // An id is valid only with the consumer that made it. This failed attempt must leave the
  // subscription in place, as the unsubscribe by its own consumer further down has to succeed.
  EXPECT_FALSE(event_consumer_unsubscribe(other, a.id, &error)) << "not its subscription";
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(g_error_matches(error, EVENTBUS_ERROR, EVENTBUS_ERROR_NO_SUBSCRIPTION));
  // GLib expects the error pointer to be NULL when it is passed in again.
  g_clear_error(&error);
  EXPECT_FALSE(event_consumer_unsubscribe(a.consumer, 0, &error));
  EXPECT_TRUE(g_error_matches(error, EVENTBUS_ERROR, EVENTBUS_ERROR_NO_SUBSCRIPTION));
  g_clear_error(&error);
  event_consumer_free(other);

  publish({"n", "1"});
  EXPECT_TRUE(event_consumer_unsubscribe(a.consumer, a.id, &error));
  EXPECT_EQ(error, nullptr);
  publish({"n", "2"});
  eventbus_flush();
  /* The first event may or may not have been handled before the
   * unsubscribe; the second never is. */
  EXPECT_LE(sink.events.size(), 1u);
  EXPECT_FALSE(event_consumer_unsubscribe(a.consumer, a.id, nullptr)) << "already ended";
}

TEST_F(EventBus, SimulatedRefusalAndFailureHitOneCallEach) {
  Sink sink;
  eventbus_sim_refuse_next_subscribe();
  // Declarators are initialised from left to right, so refused meets the simulated refusal and
  // accepted the normal path.
  Subscription refused({}, collect, &sink), accepted({}, collect, &sink);
  EXPECT_EQ(refused.id, 0);
  EXPECT_GT(accepted.id, 0);

  eventbus_sim_fail_next_unsubscribe();
  GError *error = nullptr;
  EXPECT_FALSE(event_consumer_unsubscribe(accepted.consumer, accepted.id, &error));
  EXPECT_TRUE(g_error_matches(error, EVENTBUS_ERROR, EVENTBUS_ERROR_FAILED));
  g_clear_error(&error);
  publish({"n", "1"});
  eventbus_flush();
  // Both subscriptions share the sink, so a single "1" also shows that the refused one receives
  // nothing.
  EXPECT_EQ(sink.events, (std::vector<std::string>{"1"})) << "the failed unsubscribe left it in place";
  EXPECT_TRUE(event_consumer_unsubscribe(accepted.consumer, accepted.id, &error));
}

TEST_F(EventBus, ConsumerFreeEndsItsSubscriptions) {
  Sink sink;
  EventBusStats s0{}, s1{};
  eventbus_sim_get_stats(&s0);
  {
    // The consumer gets a second subscription below, and neither is unsubscribed: leaving this
    // block frees the consumer, which has to end both.
    Subscription a({}, collect, &sink);
    SubscribeExpression *x = subscribe_expression_new();
    EXPECT_GT(event_consumer_subscribe(a.consumer, x, collect, &sink), 0);
    subscribe_expression_free(x);
    eventbus_sim_get_stats(&s1);
    EXPECT_EQ(s1.subscriptions - s0.subscriptions, 2u);
  }
  publish({"n", "1"});
  eventbus_flush();
  EXPECT_TRUE(sink.events.empty());
}

/* A handler that stays under way until released. */
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool entered = false, released = false;
  // Atomic because the unsubscribing thread sets it without taking m.
  std::atomic<bool> unsubscribed{false};
  bool unsubscribed_while_running = false;
};

// Waiting on cv gives up the mutex, so the test can take it to set released. The flag is sampled
// after that, still inside the handler: true would mean that the unsubscribe returned while the
// handler was running.
void blocking(Event *event, gpointer user_data) {
  auto *g = static_cast<Gate *>(user_data);
  std::unique_lock<std::mutex> lock(g->m);
  g->entered = true;
  g->cv.notify_all();
  g->cv.wait(lock, [&] { return g->released; });
  g->unsubscribed_while_running = g->unsubscribed.load();
  lock.unlock();
  event_free(event);
}

/* Polls a condition that another thread makes true; the limit only keeps a
 * broken build from hanging. */
template <class Pred> bool eventually(Pred pred) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The condition is tested before the deadline, so one that already holds succeeds at once.
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::yield();
  }
  return true;
}

// Runs in fixed steps: the handler enters, a second thread starts to unsubscribe, the bus reports
// it waiting, and only then is the handler released.
TEST_F(EventBus, UnsubscribeWaitsForTheHandlerUnderWay) {
  Gate g;
  Subscription a({}, blocking, &g);
  publish({"n", "1"});
  {
    std::unique_lock<std::mutex> lock(g.m);
    ASSERT_TRUE(g.cv.wait_for(lock, std::chrono::seconds(60), [&] { return g.entered; }));
  }
  std::thread t([&] {
    event_consumer_unsubscribe(a.consumer, a.id, nullptr);
    g.unsubscribed = true;
  });
  // Without this step the handler could be released before the thread reaches the unsubscribe, and
  // the test would pass without any waiting. It is an EXPECT so that a failure still goes on to
  // the release and the join; destroying a joinable std::thread ends the program.
  EXPECT_TRUE(eventually([] {
    EventBusStats s{};
    eventbus_sim_get_stats(&s);
    return s.waiting == 1;
  }));
  {
    std::lock_guard<std::mutex> lock(g.m);
    g.released = true;
    g.cv.notify_all();
  }
  t.join();
  EXPECT_FALSE(g.unsubscribed_while_running);
}

struct SelfEnding {
  EventConsumer *consumer;
  gint32 id;
  int runs = 0;
};

// Runs on the dispatch thread, where waiting for the handler under way would mean waiting for
// itself. The unsubscribe must therefore return while this call is still active.
void unsubscribe_self(Event *event, gpointer user_data) {
  auto *s = static_cast<SelfEnding *>(user_data);
  s->runs++;
  EXPECT_TRUE(event_consumer_unsubscribe(s->consumer, s->id, nullptr));
  eventbus_flush(); /* returns at once on the dispatch thread */
  event_free(event);
}

TEST_F(EventBus, HandlerMayUnsubscribeItself) {
  SelfEnding s{event_consumer_new("self"), 0};
  SubscribeExpression *x = subscribe_expression_new();
  // The handler reads s.id, so the id has to be stored before the first publish.
  s.id = event_consumer_subscribe(s.consumer, x, unsubscribe_self, &s);
  subscribe_expression_free(x);
  publish({"n", "1"});
  publish({"n", "2"});
  eventbus_flush();
  // The second event may be queued before the first is handled, yet it must not be delivered once
  // the handler has unsubscribed.
  EXPECT_EQ(s.runs, 1);
  event_consumer_free(s.consumer);
}

// The second call is deliberate: the simulated bus counts it in bad_frees and leaves freed alone,
// so one delivery gives 1 and 1.
void free_twice(Event *event, gpointer) {
  event_free(event);
  event_free(event);
}

TEST_F(EventBus, SecondFreeIsCaughtAndCounted) {
  Subscription a({}, free_twice, nullptr);
  EventBusStats s0{}, s1{};
  eventbus_sim_get_stats(&s0);
  publish({"n", "1"});
  eventbus_flush();
  eventbus_sim_get_stats(&s1);
  EXPECT_EQ(s1.freed - s0.freed, 1u);
  EXPECT_EQ(s1.bad_frees - s0.bad_frees, 1u);
}

TEST_F(EventBus, HeldEventsWaitAndKeepTheirOrder) {
  Sink sink;
  Subscription a({}, collect, &sink);
  EventBusStats s0{}, s1{};
  eventbus_sim_get_stats(&s0);
  eventbus_sim_hold(TRUE);
  publish({"n", "1"});
  publish({"n", "2"});
  publish({"n", "3"});
  eventbus_sim_get_stats(&s1);
  // Read while the hold is on and without a flush: three events are published, none delivered.
  EXPECT_EQ(s1.delivered, s0.delivered);
  // Lifted before the flush, which needs the three events to be delivered.
  eventbus_sim_hold(FALSE);
  eventbus_flush();
  EXPECT_EQ(sink.events, (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(EventBus, EventValuesKeepTheirOrderAndLastSetting) {
  // Setting "a" again replaces its value but keeps index 0, so "b" stays at 1 and the later "c" is
  // appended at 2. The NULL ends the argument list.
  Event *e = event_new_with_values("a", "1", "b", "2", "a", "3", NULL);
  EXPECT_EQ(event_get_index(e, "a"), 0);
  EXPECT_EQ(event_get_index(e, "b"), 1);
  EXPECT_EQ(event_get_index(e, "c"), -1);
  EXPECT_STREQ(event_get_value(e, "a"), "3");
  EXPECT_EQ(event_get_value(e, "c"), nullptr);
  event_set_value(e, "c", "4");
  EXPECT_EQ(event_get_index(e, "c"), 2);
  // This event is never published, so the test frees it itself; otherwise the live count in
  // TearDown() would not match.
  event_free(e);
}

} // namespace
