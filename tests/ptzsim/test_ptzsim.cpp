// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* The PTZ head simulator: what it publishes is what the library reads (so
 * its names are the platform's), its text events keep what they are given,
 * and its head places, moves and plays as its header says. */
#include <errno.h>
#include <time.h>

#include <eventbus_sim.h>
#include <ptzsim.h>
#include <statuscache_sim.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "harness/sandbox.h"
#include "recordedtour/recordedtour.h"

namespace {

using Lines = std::vector<std::string>;

/* Every PTZ event of this process, one line each: its topic1, then those of
 * the values it has, in a fixed order. */
class EventLog {
public:
  // Subscribes on topic0 alone, so events of all channels and kinds arrive in one list and their
  // order can be checked. The subscription holds this as its user data, so the object must stay
  // where it is until the destructor unsubscribes.
  EventLog() {
    consumer_ = event_consumer_new("ptzsim test");
    SubscribeExpression *x = subscribe_expression_new();
    subscribe_expression_add_key_value(x, "topic0", "PTZController");
    id_ = event_consumer_subscribe(consumer_, x, handle, this);
    subscribe_expression_free(x);
  }
  ~EventLog() {
    // The subscription goes first, while its consumer still exists.
    event_consumer_unsubscribe(consumer_, id_, nullptr);
    event_consumer_free(consumer_);
  }
  /* The lines since the last take. */
  Lines take() {
    // Comes before the lock because handle takes m_ too: holding it while waiting for deliveries
    // could block both. Without the flush, a line just published could be missing here and turn up
    // in the next take.
    eventbus_flush();
    std::lock_guard<std::mutex> lock(m_);
    Lines out;
    out.swap(lines_);
    return out;
  }

private:
  static void handle(Event *event, gpointer self) {
    auto *log = static_cast<EventLog *>(self);
    std::string line = event_get_value(event, "topic1");
    // The order is that of this list, not of the event, so expected lines can be written out in
    // full: "Move topic2=Channel_2 is_moving=1". A key that the event lacks is left out of the
    // line, while one with an empty value shows as "queue_owner=".
    for (const char *name : {"topic2", "queue_owner", "PTZConfigurationToken", "on_preset",
                             "PresetToken", "is_moving"})
      if (const char *value = event_get_value(event, name))
        line += std::string(" ") + name + "=" + value;
    // The handler frees the event it was given. The line holds copies by now, so nothing read from
    // the event is used after this.
    event_free(event);
    std::lock_guard<std::mutex> lock(log->m_);
    log->lines_.push_back(line);
  }
  EventConsumer *consumer_;
  gint32 id_;
  std::mutex m_;
  Lines lines_;
};

/* The position of head index as the library reads it: "pan tilt zoom", or
 * "none". */
std::string polled(unsigned index) {
  // Every result but RECORDED_TOUR_OK becomes "none", so a read cut short and a removed group look
  // the same to a test.
  RecordedTourPosition p = {};
  if (poll_status_cache(&p, nullptr, 0, nullptr, 0, index) != RECORDED_TOUR_OK)
    return "none";
  return std::to_string(p.pan) + " " + std::to_string(p.tilt) + " " + std::to_string(p.zoom);
}

// GoogleTest builds a new fixture for each test, so events starts out empty and is subscribed
// before the test body publishes anything.
class Ptzsim : public tour_test::SandboxTest {
protected:
  void SetUp() override {
    SandboxTest::SetUp();
    g_unsetenv("EVENTBUS_ADDRESS");
    // A failed ASSERT in SetUp keeps the test body from running, so no test publishes without a
    // store directory of its own. TearDown takes the setting back, which matters most after the
    // test that points it at an unusable path.
    ASSERT_EQ(sc_sim_set_store_dir((box.root() + "/statuscache").c_str()), 0);
  }
  void TearDown() override { sc_sim_set_store_dir(nullptr); }
  EventLog events;
};

// Shared by the three callbacks below, so that calls shows their order across owner, preset and
// move events. It is handed over by address and must outlive the subscriptions.
struct Seen {
  std::mutex m;
  std::vector<std::string> calls;
};

void on_owner(gpointer seen, gint32 token, const gchar *owner) {
  auto *s = static_cast<Seen *>(seen);
  std::lock_guard<std::mutex> lock(s->m);
  s->calls.push_back("owner " + std::to_string(token) + " " + owner);
}
void on_preset(gpointer seen, gint32 value) {
  auto *s = static_cast<Seen *>(seen);
  std::lock_guard<std::mutex> lock(s->m);
  s->calls.push_back("preset " + std::to_string(value));
}
void on_move(gpointer seen, gboolean moving) {
  auto *s = static_cast<Seen *>(seen);
  std::lock_guard<std::mutex> lock(s->m);
  s->calls.push_back("move " + std::to_string(moving));
}

TEST_F(Ptzsim, TheLibraryReadsWhatTheSimulatorPublishes) {
  // The last index is the largest unsigned value. The group's name must show it unsigned, as
  // 4294967295, while the zoom is cast before the remainder is taken and becomes -1.
  for (unsigned index : {0u, 3u, 4294967295u}) {
    char group[PTZSIM_NAME_SIZE];
    EXPECT_EQ(std::string(ptzsim_position_group(group, index)),
              "PTZ_POSITION_IS" + std::to_string(index));
    ASSERT_EQ(ptzsim_publish_position(index, -1200, 450, (int32_t)index % 1000), 0);
    EXPECT_EQ(polled(index), "-1200 450 " + std::to_string((int32_t)index % 1000));
  }
  /* The reads of a head's group made short, then the group removed. */
  ASSERT_EQ(ptzsim_short_reads(3, 1, 2), 0);
  EXPECT_EQ(polled(3), "none");
  EXPECT_EQ(polled(3), "-1200 450 3");
  ASSERT_EQ(ptzsim_remove_position(3), 0);
  EXPECT_EQ(polled(3), "none");
  // Cleared first so that a value left by an earlier call cannot pass the check.
  errno = 0;
  EXPECT_EQ(ptzsim_short_reads(3, 1, 0), -1);
  EXPECT_EQ(errno, ENOENT);

  Seen seen;
  control_queue_events_init(on_owner, &seen);
  initialize_subscriber_queue();
  // The preset and move callbacks are registered for channel 2, so the events for 3 and 11 below
  // must not reach them. Four of the seven publications are expected in calls.
  preset_events_init(on_preset, &seen, 2);
  tour_moving_events_init();
  tour_moving_events_enable(on_move, &seen, 2);
  ptzsim_publish_owner(12, "ptz-ui");
  ptzsim_publish_preset(2, 1, 5);
  ptzsim_publish_move(2, 1);
  ptzsim_publish_move(2, 0);
  ptzsim_publish_preset(3, 1, 5); /* another channel */
  ptzsim_publish_move(11, 1);
  ptzsim_publish_preset(2, 0, PTZSIM_NO_PRESET); /* names no preset: dropped */
  // The three subscriptions are ended before seen.calls is read, which is done without the lock.
  preset_events_cleanup(2);
  tour_moving_events_disable(2);
  control_queue_events_cleanup();
  // The preset callback gets the on_preset value, not the token: "preset 1" comes from the event
  // with token 5.
  EXPECT_EQ(seen.calls, (Lines{"owner 12 ptz-ui", "preset 1", "move 1", "move 0"}));
}

TEST_F(Ptzsim, TextEventsKeepWhatTheyAreGivenAndLeaveOutNulls) {
  // The values are chosen to show that text is not converted on the way: "12abc" is no number and
  // 4294967297 is 2^32 + 1, too large for 32 bits. The second row sets an empty string against a
  // null: the first stays as "queue_owner=", the second leaves its key out.
  const struct {
    Event *event;
    Lines present; /* name=value, in order from index 0 */
    Lines absent;
  } cases[] = {
      {ptzsim_owner_event_new("12abc", "a b"),
       {"topic0=PTZController", "topic1=ControlQueue", "queue_owner=a b",
        "PTZConfigurationToken=12abc"},
       {"topic2"}},
      {ptzsim_owner_event_new(nullptr, ""),
       {"topic0=PTZController", "topic1=ControlQueue", "queue_owner="},
       {"PTZConfigurationToken"}},
      {ptzsim_preset_event_new("channel_3", "4294967297", "-1"),
       {"topic0=PTZController", "topic1=PTZPresets", "topic2=channel_3", "on_preset=4294967297",
        "PresetToken=-1"},
       {}},
      {ptzsim_preset_event_new("Channel_3", nullptr, "5"),
       {"topic0=PTZController", "topic1=PTZPresets", "topic2=Channel_3", "PresetToken=5"},
       {"on_preset"}},
      {ptzsim_move_event_new(nullptr, "abc"),
       {"topic0=PTZController", "topic1=Move", "is_moving=abc"},
       {"topic2"}},
  };
  for (const auto &c : cases) {
    for (size_t i = 0; i < c.present.size(); i++) {
      const std::string name = c.present[i].substr(0, c.present[i].find('='));
      // Checks the place of the key as well as its presence: the i-th expected pair must be at
      // index i of the event.
      EXPECT_EQ(event_get_index(c.event, name.c_str()), (gint)i) << c.present[i];
      EXPECT_EQ(name + "=" + event_get_value(c.event, name.c_str()), c.present[i]);
    }
    for (const auto &name : c.absent)
      EXPECT_EQ(event_get_index(c.event, name.c_str()), -1) << name;
  }
  /* Published, the first reaches a subscriber as it is. */
  ptzsim_publish_event(cases[0].event);
  // Starts at 1, since the first event went out through ptzsim_publish_event above.
  for (size_t i = 1; i < sizeof cases / sizeof cases[0]; i++)
    event_publish(cases[i].event);
  // Five lines for five events: the two adjacent literals around "channel_3" join into one. Owner
  // comes before token in the first line because EventLog sets the order.
  EXPECT_EQ(events.take(),
            (Lines{"ControlQueue queue_owner=a b PTZConfigurationToken=12abc",
                   "ControlQueue queue_owner=", "PTZPresets topic2=channel_3 "
                   "on_preset=4294967297 PresetToken=-1",
                   "PTZPresets topic2=Channel_3 PresetToken=5", "Move is_moving=abc"}));
  char name[PTZSIM_NAME_SIZE];
  // The lowest int, written as a subtraction because 2147483648 does not fit an int. It gives the
  // longest channel name, 19 characters and the terminator, so it also tests PTZSIM_NAME_SIZE.
  EXPECT_EQ(std::string(ptzsim_channel_name(name, -2147483647 - 1)), "Channel_-2147483648");
}

TEST_F(Ptzsim, HeadPlacesMovesAndLeavesItsPreset) {
  // The two numbers differ on purpose of the checks: the position is polled at index 4, while the
  // events name Channel_2.
  ptzsim_head *head = ptzsim_head_new(4, 2);
  EXPECT_EQ(polled(4), "none"); /* nothing before it is placed */
  const std::string reached7 = "PTZPresets topic2=Channel_2 on_preset=1 PresetToken=7";
  const std::string left7 = "PTZPresets topic2=Channel_2 on_preset=0 PresetToken=7";
  const std::string begins = "Move topic2=Channel_2 is_moving=1";
  const std::string ends = "Move topic2=Channel_2 is_moving=0";
  // The steps share one head and each starts from the state the last one left, so their order
  // matters. Preset events come from a change of preset: placing at 7 twice publishes once, moving
  // away leaves 7 before the movement begins, a second move has no preset to leave, and going from
  // 8 to 9 leaves 8 before it reaches 9.
  const struct {
    const char *what;
    int rc; /* of the call */
    std::function<int()> call;
    std::string position;
    Lines published;
  } steps[] = {
      {"placed at preset 7", 0, [&] { return ptzsim_head_place(head, 10, 20, 30, 7); },
       "10 20 30", {reached7}},
      {"placed at 7 again", 0, [&] { return ptzsim_head_place(head, 11, 21, 31, 7); },
       "11 21 31", {}},
      {"moved from 7", 0, [&] { return ptzsim_head_move_to(head, 100, 200, 300); },
       "100 200 300", {left7, begins, ends}},
      {"moved again", 0, [&] { return ptzsim_head_move_to(head, -1, -2, -3); }, "-1 -2 -3",
       {begins, ends}},
      {"placed at 8", 0, [&] { return ptzsim_head_place(head, 0, 0, 0, 8); }, "0 0 0",
       {"PTZPresets topic2=Channel_2 on_preset=1 PresetToken=8"}},
      {"placed at 9", 0, [&] { return ptzsim_head_place(head, 9, 9, 9, 9); }, "9 9 9",
       {"PTZPresets topic2=Channel_2 on_preset=0 PresetToken=8",
        "PTZPresets topic2=Channel_2 on_preset=1 PresetToken=9"}},
      {"placed at no preset", 0,
       [&] { return ptzsim_head_place(head, 5, 5, 5, PTZSIM_NO_PRESET); }, "5 5 5",
       {"PTZPresets topic2=Channel_2 on_preset=0 PresetToken=9"}},
  };
  for (const auto &s : steps) {
    EXPECT_EQ(s.call(), s.rc) << s.what;
    EXPECT_EQ(polled(4), s.position) << s.what;
    // Taking the lines after each step keeps them out of the next one's. A move has both its begin
    // and its end here, so it is over when the call returns.
    EXPECT_EQ(events.take(), s.published) << s.what;
  }
  ptzsim_point at = {};
  // Neither 0 nor 1, so a value that the call did not write fails the checks below.
  int moving = -1, playing = -1;
  ptzsim_head_get_state(head, &at, &moving, &playing);
  EXPECT_EQ((Lines{std::to_string(at.pan), std::to_string(at.tilt), std::to_string(at.zoom)}),
            (Lines{"5", "5", "5"}));
  EXPECT_EQ(moving, 0);
  EXPECT_EQ(playing, 0);
  ptzsim_head_free(head);
}

/* What a playback's callback saw: each point, the position the library
 * read at that moment, and the milliseconds since the play call. */
struct Played {
  std::mutex m;
  std::condition_variable cv;
  // Set by the test just before it calls play. A start taken later could make a punctual point
  // look early.
  struct timespec start;
  std::vector<ptzsim_point> points;
  std::vector<std::string> read;
  std::vector<long> after_ms;
  void wait_for(size_t n) {
    // The condition is tested before the first wait, so a point recorded earlier is not missed.
    // Running into the limit reports nothing here; the checks that follow in the test have to show
    // it.
    std::unique_lock<std::mutex> lock(m);
    /* The limit only keeps a broken build from hanging. */
    cv.wait_for(lock, std::chrono::seconds(60), [&] { return points.size() >= n; });
  }
  size_t count() {
    std::lock_guard<std::mutex> lock(m);
    return points.size();
  }
};

void record_point(const ptzsim_point *point, void *user_data) {
  auto *p = static_cast<Played *>(user_data);
  struct timespec now;
  // Taken before the poll and the lock, so the time they need does not make an early point look
  // punctual.
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Fixed to index 6, so a head played with this callback must be created with that index.
  const std::string read = polled(6);
  std::lock_guard<std::mutex> lock(p->m);
  // The three lists grow under one lock, so the same index means the same point in each.
  p->points.push_back(*point);
  p->read.push_back(read);
  // The nanosecond part may be negative: from 1 s 900 ms to 2 s 100 ms is 1000 - 800 = 200.
  p->after_ms.push_back((now.tv_sec - p->start.tv_sec) * 1000 +
                        (now.tv_nsec - p->start.tv_nsec) / 1000000);
  p->cv.notify_all();
}

TEST_F(Ptzsim, PlaybackPublishesEveryPointInOrderAndNeverEarly) {
  ptzsim_head *head = ptzsim_head_new(6, 1);
  ASSERT_EQ(ptzsim_head_place(head, 0, 0, 0, 3), 0);
  // Drops the event of reaching preset 3, so that the next take begins with the playback.
  events.take();
  /* Out of order and negative times: each point waits for its own time,
   * or goes at once when that has passed. */
  const ptzsim_point points[] = {
      {1, -1, 10, -5}, {2, -2, 20, 0}, {3, -3, 30, 40}, {4, -4, 40, 20}, {5, -5, 50, 60}};
  Played played;
  clock_gettime(CLOCK_MONOTONIC, &played.start);
  ASSERT_EQ(ptzsim_head_play(head, points, 5, record_point, &played), 0);
  /* The preset is left and the movement has begun when play returns. */
  EXPECT_EQ(events.take(), (Lines{"PTZPresets topic2=Channel_1 on_preset=0 PresetToken=3",
                                  "Move topic2=Channel_1 is_moving=1"}));
  EXPECT_EQ(ptzsim_head_wait(head), 0);
  EXPECT_EQ(events.take(), (Lines{"Move topic2=Channel_1 is_moving=0"}));
  // An ASSERT, because the loop indexes the lists up to 4. They are read without the lock, as the
  // playback is over after the wait.
  ASSERT_EQ(played.points.size(), 5u);
  long due = 0;
  for (size_t i = 0; i < 5; i++) {
    const ptzsim_point &p = played.points[i];
    EXPECT_EQ(p.pan, points[i].pan);
    EXPECT_EQ(p.at_ms, points[i].at_ms);
    EXPECT_EQ(played.read[i], std::to_string(p.pan) + " " + std::to_string(p.tilt) + " " +
                                  std::to_string(p.zoom))
        << "point " << i << " is published before its callback";
    // The latest time so far, since a point cannot overtake the one before it: at_ms of -5, 0, 40,
    // 20, 60 gives 0, 0, 40, 40, 60. Only the lower bound is checked, so a slow machine does not
    // fail the test here.
    due = std::max(due, (long)p.at_ms);
    EXPECT_GE(played.after_ms[i], due) << "point " << i;
  }
  ptzsim_point at = {};
  int moving = -1, playing = -1;
  ptzsim_head_get_state(head, &at, &moving, &playing);
  EXPECT_EQ(at.pan, 5);
  // The state keeps the whole last point, its time included.
  EXPECT_EQ(at.at_ms, 60);
  EXPECT_EQ(moving, 0);
  EXPECT_EQ(playing, 0);
  /* Without a callback, and again on the same head. */
  ASSERT_EQ(ptzsim_head_play(head, points, 1, nullptr, nullptr), 0);
  EXPECT_EQ(ptzsim_head_wait(head), 0);
  EXPECT_EQ(polled(6), "1 -1 10");
  EXPECT_EQ(events.take(), (Lines{"Move topic2=Channel_1 is_moving=1",
                                  "Move topic2=Channel_1 is_moving=0"}));
  ptzsim_head_free(head);
}

TEST_F(Ptzsim, StopAndFreeEndAPlaybackBeforeItsNextPoint) {
  ptzsim_head *head = ptzsim_head_new(6, 1);
  // The second point is due after ten minutes, so the playback is still waiting for it while the
  // checks run.
  const ptzsim_point points[] = {{1, 1, 1, 0}, {2, 2, 2, 600000}};
  // The first pass ends the playback by stop and keeps the head for the second, which ends it by
  // free.
  for (bool by_free : {false, true}) {
    Played played;
    clock_gettime(CLOCK_MONOTONIC, &played.start);
    ASSERT_EQ(ptzsim_head_play(head, points, 2, record_point, &played), 0);
    // Once the first point has been recorded, the head is known to be between its two points.
    played.wait_for(1);
    int moving = -1, playing = -1;
    ptzsim_head_get_state(head, nullptr, &moving, &playing);
    EXPECT_EQ(moving, 1);
    EXPECT_EQ(playing, 1);
    /* One operation at a time. */
    errno = 0;
    EXPECT_EQ(ptzsim_head_play(head, points, 2, nullptr, nullptr), -1);
    EXPECT_EQ(errno, EBUSY);
    errno = 0;
    EXPECT_EQ(ptzsim_head_place(head, 9, 9, 9, 1), -1);
    EXPECT_EQ(errno, EBUSY);
    errno = 0;
    EXPECT_EQ(ptzsim_head_move_to(head, 9, 9, 9), -1);
    EXPECT_EQ(errno, EBUSY);
    errno = 0;
    // EINVAL and not EBUSY although a playback is running: the arguments are judged before the
    // state.
    EXPECT_EQ(ptzsim_head_play(head, nullptr, 1, nullptr, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
    if (by_free) {
      // played goes out of scope at the end of this pass, so no callback may come after free, or
      // after stop in the other pass.
      ptzsim_head_free(head);
      head = nullptr;
    } else {
      EXPECT_EQ(ptzsim_head_stop(head), 0);
      ptzsim_head_get_state(head, nullptr, &moving, &playing);
      EXPECT_EQ(moving, 0);
      EXPECT_EQ(playing, 0);
    }
    EXPECT_EQ(played.count(), 1u);
    EXPECT_EQ(polled(6), "1 1 1");
    // The end of the movement is published although the playback was cut short, and just once.
    EXPECT_EQ(events.take(), (Lines{"Move topic2=Channel_1 is_moving=1",
                                    "Move topic2=Channel_1 is_moving=0"}));
  }
  /* Stopping or waiting without a playback returns at once. */
  head = ptzsim_head_new(6, 1);
  EXPECT_EQ(ptzsim_head_stop(head), 0);
  EXPECT_EQ(ptzsim_head_wait(head), 0);
  ptzsim_head_free(head);
  ptzsim_head_free(nullptr);
}

TEST_F(Ptzsim, AFailedPublicationIsReportedAndTheMovementStillEnds) {
  /* A store inside a regular file cannot be written. */
  tour_test::write_file(box.root() + "/file", "");
  // The directory would have to be made below "file", which is not a directory, so publishing a
  // position fails.
  ASSERT_EQ(sc_sim_set_store_dir((box.root() + "/file/statuscache").c_str()), 0);
  errno = 0;
  ASSERT_EQ(ptzsim_publish_position(6, 1, 1, 1), -1);
  // Saved at once, before another call can change errno. The head's calls are compared with this
  // value, so the test need not name the exact error.
  const int error = errno;
  ASSERT_NE(error, 0);

  ptzsim_head *head = ptzsim_head_new(6, 1);
  errno = 0;
  EXPECT_EQ(ptzsim_head_place(head, 1, 1, 1, 4), -1);
  EXPECT_EQ(errno, error);
  EXPECT_EQ(events.take(), Lines{}) << "nothing of a place that failed";
  errno = 0;
  // Unlike a failed place, a failed move does publish: its beginning goes out before the position
  // is written, and the end must follow so that a subscriber does not see the head moving for
  // good.
  EXPECT_EQ(ptzsim_head_move_to(head, 1, 1, 1), -1);
  EXPECT_EQ(errno, error);
  EXPECT_EQ(events.take(), (Lines{"Move topic2=Channel_1 is_moving=1",
                                  "Move topic2=Channel_1 is_moving=0"}));
  const ptzsim_point points[] = {{1, 1, 1, 0}, {2, 2, 2, 0}};
  Played played;
  clock_gettime(CLOCK_MONOTONIC, &played.start);
  // play itself succeeds, as the failure comes up during the playback; wait is what reports it.
  ASSERT_EQ(ptzsim_head_play(head, points, 2, record_point, &played), 0);
  errno = 0;
  EXPECT_EQ(ptzsim_head_wait(head), -1);
  EXPECT_EQ(errno, error);
  // The callback follows a successful publication, so neither point reaches it.
  EXPECT_EQ(played.count(), 0u);
  EXPECT_EQ(events.take(), (Lines{"Move topic2=Channel_1 is_moving=1",
                                  "Move topic2=Channel_1 is_moving=0"}));
  /* Reported until the next playback. */
  errno = 0;
  // Nothing is playing any more and wait has already reported the error, yet stop reports it
  // again.
  EXPECT_EQ(ptzsim_head_stop(head), -1);
  EXPECT_EQ(errno, error);
  ptzsim_head_free(head);
}

} // namespace
