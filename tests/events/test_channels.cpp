// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* What the preset and the movement families share: both run through the
 * same cases, each with its own functions, topic and callback. */
#include <algorithm>

#include "event_fixture.h"

namespace tour_test {
namespace {

using Lines = std::vector<std::string>;
using ValueCallback = void (*)(gpointer, gint32);

// One event family as data, so that each TEST_P body below runs unchanged for both. The functions
// drive the library, and the strings build the bus traces and assertion messages that are expected
// of it.
struct Family {
  const char *kind; /* of the recorded calls */
  const char *module, *enable_name, *disable_name, *topic1;
  void (*init)();
  void (*enable)(ValueCallback, gpointer, gint32);
  void (*disable)(gint32);
  // Fits both families because gboolean and gint32 are both int, so record_move has the same type
  // as record_preset.
  ValueCallback record;
  Event *(*event)(const char *topic2); /* a routable event, value 1; NULL: no topic2 */
};

// Lets GoogleTest name the family in a failure message instead of dumping the bytes of the struct.
void PrintTo(const Family &f, std::ostream *out) { *out << f.kind; }

// The token stays at its default of "5", since an event whose token parses to -1 would be dropped
// before the callback.
Event *preset_1(const char *topic2) { return preset_event(topic2, "1"); }
Event *move_1(const char *topic2) { return move_event(topic2, "1"); }

const Family families[] = {
    {"preset", "preset_at_position", "preset_events_init", "preset_events_cleanup",
     "PTZPresets", initialize_subscriber_queue, preset_events_init, preset_events_cleanup,
     record_preset, preset_1},
    {"move", "tour_moving_events", "tour_moving_events_enable", "tour_moving_events_disable",
     "Move", tour_moving_events_init, tour_moving_events_enable, tour_moving_events_disable,
     record_move, move_1},
};

class EventsChannels : public EventTest, public ::testing::WithParamInterface<Family> {
protected:
  const Family &f = GetParam();
  // Each channel gets an address of its own, so the pointer in a recorded call tells which
  // subscription made it. Index 0 stays unused.
  int ud[IMAGE_SOURCES + 1] = {}; /* user data of channel n: &ud[n] */
  void enable(gint32 channel) { f.enable(f.record, &ud[channel], channel); }
  // The call that a routable event of this channel must produce; the value is 1 because f.event
  // publishes "1".
  CallbackCall call(gint32 channel) { return {f.kind, &ud[channel], 1, ""}; }
};

// Compares the whole sequence of bus calls, so a change in their order fails as well. A consumer
// made in an earlier bus_calls run appears as C0, one made in the present run as C1.
TEST_P(EventsChannels, EachChannelHasAConsumerAndSubscriptionOfItsOwn) {
  EXPECT_EQ(bus_calls([&] { enable(3); }),
            (Lines{"consumer_new Consumer -> C1", "expression_new -> X1",
                   "expression_add X1 topic0=PTZController",
                   std::string("expression_add X1 topic1=") + f.topic1,
                   "expression_add X1 topic2=Channel_3",
                   "subscribe C1 X1 user_data=NULL -> #1", "expression_free X1"}));
  /* Enabling again releases the first subscription before making the
   * second. */
  EXPECT_EQ(bus_calls([&] { enable(3); }),
            (Lines{"unsubscribe C0 #1 -> ok", "consumer_free C0",
                   "consumer_new Consumer -> C1", "expression_new -> X1",
                   "expression_add X1 topic0=PTZController",
                   std::string("expression_add X1 topic1=") + f.topic1,
                   "expression_add X1 topic2=Channel_3",
                   "subscribe C1 X1 user_data=NULL -> #2", "expression_free X1"}));
  // This is the subscription shown as #2 just above; it is the first id seen in this run and so is
  // written #1.
  EXPECT_EQ(bus_calls([&] { f.disable(3); }),
            (Lines{"unsubscribe C0 #1 -> ok", "consumer_free C0"}));
}

// Channels 3 and 11 are enabled so that near misses can be told from matches. "Channel_1" is a
// prefix of "Channel_11" and "Channel_03" has the same number as "Channel_3", yet neither may
// match: the text counts as a whole, including case and trailing spaces.
TEST_P(EventsChannels, RoutesByTheExactChannelName) {
  enable(3);
  enable(11);
  const struct {
    const char *topic2;
    gint32 channel; /* whose callback runs, 0 for none */
  } cases[] = {
      {"Channel_3", 3}, {"Channel_11", 11}, {"Channel_4", 0},  {"channel_3", 0},
      {"Channel_03", 0}, {"Channel_3 ", 0}, {"Channel_1", 0}, {"", 0},
  };
  for (const auto &c : cases) {
    clear_calls();
    publish(f.event(c.topic2));
    std::vector<CallbackCall> expected;
    if (c.channel != 0)
      expected = {call(c.channel)};
    EXPECT_EQ(calls(), expected) << c.topic2;
  }
}

/* One call per event, whatever else is enabled: an event of an enabled
 * channel reaches only that channel's subscription (one delivery) and calls
 * its callback once; an event of a disabled or unknown channel reaches no
 * subscription. The other family is enabled on every channel throughout, so
 * its subscriptions must let the family's events pass them by. */
TEST_P(EventsChannels, OneCallPerEvent) {
  // Family has no equality operator, so the enable function serves to tell which of the two is
  // under test.
  const Family &other = f.enable == families[0].enable ? families[1] : families[0];
  // One pointer serves all channels of the other family, because none of its callbacks should run;
  // a stray one would show up as an extra call in calls().
  int other_ud = 0;
  for (gint32 n = 1; n <= IMAGE_SOURCES; n++)
    other.enable(other.record, &other_ud, n);
  const struct {
    const char *what;
    std::vector<gint32> enabled;
    gint32 then_disabled; /* 0 for none */
  } setups[] = {
      {"one", {3}, 0},
      {"two", {3, 11}, 0},
      {"all eleven", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 0},
      {"all eleven, then 7 disabled", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 7},
  };
  // Channel_0 and Channel_12 lie just outside the range of 1 to 11; the rest are malformed
  // spellings, and the empty text is a topic2 that is present but names nothing.
  std::vector<std::string> unknown = {"Channel_0", "Channel_12", "channel_3", "Channel_03",
                                      "Channel_3 ", "Channel_", ""};
  for (const auto &s : setups) {
    for (gint32 n : s.enabled)
      enable(n);
    if (s.then_disabled != 0)
      f.disable(s.then_disabled);
    // A channel disabled afterwards is still listed in enabled, so it has to be excluded by hand:
    // in the last setup live(7) is false and live(8) is true. A then_disabled of 0 excludes
    // nothing, as channels start at 1.
    auto live = [&](gint32 n) {
      return n != s.then_disabled &&
             std::find(s.enabled.begin(), s.enabled.end(), n) != s.enabled.end();
    };
    // Holds 18 events per setup, 11 channels and 7 unknown names; with channels 3 and 11 enabled,
    // two of them expect a call.
    std::vector<std::pair<std::string, gint32>> events; /* topic2, channel called or 0 */
    for (gint32 n = 1; n <= IMAGE_SOURCES; n++)
      events.emplace_back("Channel_" + std::to_string(n), live(n) ? n : 0);
    for (const auto &t : unknown)
      events.emplace_back(t, 0);
    for (const auto &[topic2, channel] : events) {
      clear_calls();
      // Counting deliveries per event also catches one that reaches a foreign subscription and is
      // dropped there without a callback, which calls() alone would miss.
      EventBusStats before = bus_stats();
      publish(f.event(topic2.c_str()));
      EventBusStats after = bus_stats();
      std::vector<CallbackCall> expected;
      if (channel != 0)
        expected = {call(channel)};
      EXPECT_EQ(calls(), expected) << s.what << ": event of '" << topic2 << "'";
      EXPECT_EQ(after.delivered - before.delivered, channel != 0 ? 1u : 0u)
          << s.what << ": deliveries of '" << topic2 << "'";
    }
    // Leaves this family idle for the next setup; channel 7 may be disabled a second time here,
    // which does nothing. The other family stays enabled until TearDown.
    for (gint32 n : s.enabled)
      f.disable(n);
  }
}

// Exactly one call with the second pointer is expected; a first subscription left alive would add
// a call with the first.
TEST_P(EventsChannels, EnablingAgainReplacesCallbackAndUserData) {
  int first = 0, second = 0;
  f.enable(f.record, &first, 3);
  f.enable(f.record, &second, 3);
  publish(f.event("Channel_3"));
  EXPECT_EQ(calls(), (std::vector<CallbackCall>{{f.kind, &second, 1, ""}}));
}

TEST_P(EventsChannels, DisabledChannelGetsNoMoreCallbacks) {
  enable(3);
  enable(4);
  f.disable(3);
  publish(f.event("Channel_3"));
  publish(f.event("Channel_4"));
  EXPECT_EQ(calls(), (std::vector<CallbackCall>{call(4)}));
}

// The refusal applies to the next subscribe only, so channel 5 is enabled before it is armed and
// channel 3 is the one refused.
TEST_P(EventsChannels, RefusedSubscriptionIsNotRoutedAndReleasedLater) {
  enable(5);
  eventbus_sim_refuse_next_subscribe();
  enable(3);
  /* Channel 3 has no subscription: its events reach no handler. */
  EventBusStats before = bus_stats();
  publish(f.event("Channel_3"));
  EXPECT_EQ(bus_stats().delivered - before.delivered, 0u);
  publish(f.event("Channel_5"));
  EXPECT_EQ(calls(), (std::vector<CallbackCall>{call(5)}));
  // The entry of a refused channel keeps its consumer with an id of 0. Disabling it therefore
  // still tries to unsubscribe, gets an error for that id, and frees the consumer.
  EXPECT_EQ(bus_calls([&] { f.disable(3); }),
            (Lines{"unsubscribe C0 0 -> error", "consumer_free C0"}));
}

// The error must not leave the entry behind: the consumer is freed all the same, and the second
// disable makes no bus call, so nothing is released twice.
TEST_P(EventsChannels, UnsubscribeErrorStillEmptiesTheEntry) {
  enable(3);
  eventbus_sim_fail_next_unsubscribe();
  EXPECT_EQ(bus_calls([&] { f.disable(3); }),
            (Lines{"unsubscribe C0 #1 -> error", "consumer_free C0"}));
  publish(f.event("Channel_3"));
  EXPECT_EQ(calls(), std::vector<CallbackCall>{});
  EXPECT_EQ(bus_calls([&] { f.disable(3); }), Lines{});
}

// -1 is accepted and ignored, unlike 0, -2 and 12, which end the process. Channel 3 must still
// work afterwards, so -1 does not mean every channel.
TEST_P(EventsChannels, DisablingMinusOneOrAnIdleChannelDoesNothing) {
  enable(3);
  EXPECT_EQ(bus_calls([&] {
              f.disable(-1);
              f.disable(4);
            }),
            Lines{});
  publish(f.event("Channel_3"));
  EXPECT_EQ(calls(), (std::vector<CallbackCall>{call(3)}));
}

// init already ran in SetUp; a repeat that cleared the table would lose channel 3 and its
// callback.
TEST_P(EventsChannels, SecondTableInitialisationKeepsTheEntries) {
  enable(3);
  f.init();
  publish(f.event("Channel_3"));
  EXPECT_EQ(calls(), (std::vector<CallbackCall>{call(3)}));
}

/* A subscription names its channel, so an event without "topic2" matches
 * none and reaches no handler. */
TEST_P(EventsChannels, EventWithoutChannelCallsNothing) {
  enable(3);
  // Built before tracing starts, so that the trace covers the publishing alone. An empty trace
  // then shows that no handler looked up a value or freed the event.
  Event *no_topic2 = f.event(nullptr);
  EventBusStats before = bus_stats();
  EXPECT_EQ(bus_calls([&] { publish(no_topic2); }), Lines{});
  EXPECT_EQ(bus_stats().delivered - before.delivered, 0u);
  EXPECT_EQ(calls(), std::vector<CallbackCall>{});
}

TEST_P(EventsChannels, ProgrammingErrorsEndTheProcess) {
  // The pattern follows GLib's assertion message; ".*" skips the source file and line, and the
  // parentheses around the expression are escaped because this is a regular expression.
  const std::string enable_at = std::string(f.module) + ":ERROR:.*" + f.enable_name +
                                ": assertion failed: \\(";
  const std::string disable_at = std::string(f.module) + ":ERROR:.*" + f.disable_name +
                                 ": assertion failed: \\(";
  const std::string range = "channel > 0 && channel <= IMAGE_SOURCES\\)";
  EXPECT_DEATH(f.enable(nullptr, &ud[1], 1), enable_at + "callback != NULL\\)");
  /* The checks come in order: the callback before the user data before the
   * channel. */
  EXPECT_DEATH(f.enable(nullptr, nullptr, 0), enable_at + "callback != NULL\\)");
  // Both the user data and the channel are wrong here, and the message must name the user data.
  EXPECT_DEATH(f.enable(f.record, nullptr, 0), enable_at + "user_data != NULL\\)");
  EXPECT_DEATH(f.enable(f.record, &ud[1], 0), enable_at + range);
  EXPECT_DEATH(f.enable(f.record, &ud[1], 12), enable_at + range);
  EXPECT_DEATH(f.disable(0), disable_at + range);
  EXPECT_DEATH(f.disable(12), disable_at + range);
  EXPECT_DEATH(f.disable(-2), disable_at + range);
}

// The kind becomes the suffix of each test's name, so it must be unique and consist of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Events, EventsChannels, ::testing::ValuesIn(families),
                         [](const auto &info) { return std::string(info.param.kind); });

using EventsFamilies = EventTest;

// Both families use channel 3, so only topic1 separates their events. The calls can be compared in
// publishing order because publish waits until each event has been handled.
TEST_F(EventsFamilies, PresetAndMovementOfOneChannelAreIndependent) {
  int preset_ud = 0, move_ud = 0;
  preset_events_init(record_preset, &preset_ud, 3);
  tour_moving_events_enable(record_move, &move_ud, 3);
  publish(preset_event("Channel_3", "2"));
  publish(move_event("Channel_3", "1"));
  preset_events_cleanup(3);
  publish(preset_event("Channel_3", "3"));
  publish(move_event("Channel_3", "0"));
  EXPECT_EQ(calls(), (std::vector<CallbackCall>{{"preset", &preset_ud, 2, ""},
                                                {"move", &move_ud, 1, ""},
                                                {"move", &move_ud, 0, ""}}));
}

TEST_F(EventsFamilies, PresetValuesAndTokens) {
  int ud = 0;
  preset_events_init(record_preset, &ud, 3);
  // 4294967297 is 2^32 + 1, so its low 32 bits give 1. As a token, 4294967295 would become -1 if
  // cut to 32 bits; the event is still expected to pass, so the comparison uses the uncut number.
  const struct {
    const char *on_preset, *token;
    bool called;
    int value;
  } cases[] = {
      {"1", "5", true, 1},
      {"1", "-1", false, 0},          /* a token of -1: dropped */
      {"1", "-1abc", false, 0},       /* parses to -1 too */
      {"1", "4294967295", true, 1},   /* the whole number is not -1 */
      {"4294967297", "5", true, 1},   /* the low 32 bits */
      {"-3", "5", true, -3},
      {"abc", "5", true, 0},
      {"2", "abc", true, 2},          /* no number: 0, not -1 */
  };
  for (const auto &c : cases) {
    clear_calls();
    publish(preset_event("Channel_3", c.on_preset, c.token));
    std::vector<CallbackCall> expected;
    if (c.called)
      expected = {{"preset", &ud, c.value, ""}};
    EXPECT_EQ(calls(), expected) << c.on_preset << " / " << c.token;
  }
}

// The lookups stop at the first missing value, shown by an index of -1, and the event is freed
// whichever one is missing.
TEST_F(EventsFamilies, PresetEventNeedsAllThreeValuesInOrder) {
  int ud = 0;
  preset_events_init(record_preset, &ud, 3);
  Event *no_token = preset_event("Channel_3", "1", nullptr);
  EXPECT_EQ(bus_calls([&] { publish(no_token); }),
            (Lines{"get_index topic2 -> 2", "get_index on_preset -> 3",
                   "get_index PresetToken -> -1", "event_free"}));
  Event *no_value = preset_event("Channel_3", nullptr);
  EXPECT_EQ(bus_calls([&] { publish(no_value); }),
            (Lines{"get_index topic2 -> 2", "get_index on_preset -> -1", "event_free"}));
  EXPECT_EQ(calls(), std::vector<CallbackCall>{});
}

// Any nonzero number arrives as 1. 4294967296 is 2^32, whose low 32 bits are 0, so cutting it
// before the test would wrongly report no movement. "0x1" is read as decimal and stops at the x,
// giving 0.
TEST_F(EventsFamilies, MovementValues) {
  int ud = 0;
  tour_moving_events_enable(record_move, &ud, 3);
  const struct {
    const char *is_moving;
    int value;
  } cases[] = {
      {"0", 0}, {"1", 1}, {"2", 1}, {"-1", 1},
      {"4294967296", 1}, /* the whole number counts, not its low 32 bits */
      {"abc", 0}, {"", 0}, {"0x1", 0},
  };
  for (const auto &c : cases) {
    clear_calls();
    publish(move_event("Channel_3", c.is_moving));
    EXPECT_EQ(calls(), (std::vector<CallbackCall>{{"move", &ud, c.value, ""}})) << c.is_moving;
  }
  // A missing value differs from an empty one: "" above calls back with 0, whereas here the event
  // is freed without a call.
  Event *no_value = move_event("Channel_3", nullptr);
  EXPECT_EQ(bus_calls([&] { publish(no_value); }),
            (Lines{"get_index topic2 -> 2", "get_index is_moving -> -1", "event_free"}));
}

} // namespace
} // namespace tour_test
