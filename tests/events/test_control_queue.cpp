// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include "event_fixture.h"

namespace tour_test {
namespace {

using EventsControlQueue = EventTest;
using Lines = std::vector<std::string>;

// The expression has no topic2, as this subscription is not tied to a channel. The bus gets NULL
// as user data, so the callback's own pointer has to be kept on the library's side.
TEST_F(EventsControlQueue, SubscribesOnceWithTheControlQueueTopic) {
  EXPECT_EQ(bus_calls([] { control_queue_events_init(record_owner, nullptr); }),
            (Lines{"consumer_new Consumer -> C1", "expression_new -> X1",
                   "expression_add X1 topic0=PTZController",
                   "expression_add X1 topic1=ControlQueue",
                   "subscribe C1 X1 user_data=NULL -> #1", "expression_free X1"}));
  EXPECT_EQ(bus_calls([] { control_queue_events_cleanup(); }),
            (Lines{"unsubscribe C0 #1 -> ok", "consumer_free C0"}));
}

TEST_F(EventsControlQueue, HandsOwnerAndTokenToTheCallback) {
  int user_data = 0;
  control_queue_events_init(record_owner, &user_data);
  // Tokens are cut to 32 bits after parsing: -2147483649 is one below the lowest gint32 and wraps
  // to 2147483647. Text after the digits is ignored, and text without a number gives 0.
  const struct {
    const char *token;
    int expected;
  } cases[] = {
      {"12", 12},          {"-3", -3},     {"abc", 0},
      {"12abc", 12},       {"4294967297", 1}, /* the low 32 bits */
      {"-2147483649", 2147483647}, {"", 0},
  };
  for (const auto &c : cases) {
    clear_calls();
    publish(owner_event("operator-1", c.token));
    EXPECT_EQ(calls(), (std::vector<CallbackCall>{{"owner", &user_data, c.expected, "operator-1"}}))
        << "token " << c.token;
  }
}

// NULL user data is allowed here, although the per-channel enable functions abort on it. An empty
// owner counts as present and is passed on.
TEST_F(EventsControlQueue, NullUserDataIsHandedOn) {
  control_queue_events_init(record_owner, nullptr);
  publish(owner_event("", "7"));
  EXPECT_EQ(calls(), (std::vector<CallbackCall>{{"owner", nullptr, 7, ""}}));
}

TEST_F(EventsControlQueue, EventsWithoutBothValuesOrOfAnotherTopicCallNothing) {
  control_queue_events_init(record_owner, nullptr);
  Event *no_token = owner_event("a", nullptr), *no_owner = owner_event(nullptr, "1"),
        *other_topic = owner_event("a", "1");
  // Only the topic is changed; both values stay in the event, so nothing but the subscription's
  // expression can keep it from the handler.
  event_set_value(other_topic, PTZSIM_TOPIC1, PTZSIM_MOVE);
  /* Both values are asked for in order, and the event is freed on every
   * path. */
  EXPECT_EQ(bus_calls([&] { publish(no_token); }),
            (Lines{"get_index queue_owner -> 2", "get_index PTZConfigurationToken -> -1",
                   "event_free"}));
  EXPECT_EQ(bus_calls([&] { publish(no_owner); }),
            (Lines{"get_index queue_owner -> -1", "event_free"}));
  EXPECT_EQ(bus_calls([&] { publish(other_topic); }), Lines{});
  EXPECT_EQ(calls(), std::vector<CallbackCall>{});
}

// The event of "b" must leave no record, and the count of subscriptions is checked at once, before
// TearDown runs its own cleanup and could hide a leftover.
TEST_F(EventsControlQueue, NoCallbackAfterCleanup) {
  control_queue_events_init(record_owner, nullptr);
  publish(owner_event("a", "1"));
  control_queue_events_cleanup();
  publish(owner_event("b", "2"));
  EXPECT_EQ(calls(), (std::vector<CallbackCall>{{"owner", nullptr, 1, "a"}}));
  EXPECT_EQ(bus_stats().subscriptions, 0u);
}

// Covers both idle states, never subscribed and already cleaned up; neither may touch the bus.
TEST_F(EventsControlQueue, CleanupWithoutSubscriptionDoesNothing) {
  EXPECT_EQ(bus_calls([] { control_queue_events_cleanup(); }), Lines{});
  control_queue_events_init(record_owner, nullptr);
  control_queue_events_cleanup();
  EXPECT_EQ(bus_calls([] { control_queue_events_cleanup(); }), Lines{});
}

// Unlike the per-channel families, which keep the consumer of a refused subscription until it is
// disabled, init frees it straight away. The cleanup that follows therefore has nothing to release
// and makes no bus call.
TEST_F(EventsControlQueue, RefusedSubscriptionFreesItsConsumerAtOnce) {
  eventbus_sim_refuse_next_subscribe();
  EXPECT_EQ(bus_calls([] { control_queue_events_init(record_owner, nullptr); }),
            (Lines{"consumer_new Consumer -> C1", "expression_new -> X1",
                   "expression_add X1 topic0=PTZController",
                   "expression_add X1 topic1=ControlQueue",
                   "subscribe C1 X1 user_data=NULL -> 0", "consumer_free C1",
                   "expression_free X1"}));
  publish(owner_event("a", "1"));
  EXPECT_EQ(calls(), std::vector<CallbackCall>{});
  EXPECT_EQ(bus_calls([] { control_queue_events_cleanup(); }), Lines{});
  /* And a later init subscribes afresh. */
  control_queue_events_init(record_owner, nullptr);
  // The refusal was used up by the first init, so this event arrives; a single call also shows
  // that the earlier event was not kept and delivered late.
  publish(owner_event("a", "1"));
  EXPECT_EQ(calls().size(), 1u);
}

// Cleanup forgets the subscription even when the bus reports an error: the callback stays silent
// for the next event, and a second cleanup makes no bus call.
TEST_F(EventsControlQueue, UnsubscribeErrorIsDroppedAndTheConsumerFreed) {
  control_queue_events_init(record_owner, nullptr);
  eventbus_sim_fail_next_unsubscribe();
  EXPECT_EQ(bus_calls([] { control_queue_events_cleanup(); }),
            (Lines{"unsubscribe C0 #1 -> error", "consumer_free C0"}));
  publish(owner_event("a", "1"));
  EXPECT_EQ(calls(), std::vector<CallbackCall>{});
  EXPECT_EQ(bus_calls([] { control_queue_events_cleanup(); }), Lines{});
}

// The aborting call runs in a child process, so the subscriptions of the test's own process are
// unaffected.
TEST_F(EventsControlQueue, NullCallbackEndsTheProcess) {
  EXPECT_DEATH(control_queue_events_init(nullptr, nullptr),
               "queue_owner_update:ERROR:.*control_queue_events_init: "
               "assertion failed: \\(callback != NULL\\)");
}

} // namespace
} // namespace tour_test
