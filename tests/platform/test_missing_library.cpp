// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* A platform library that cannot be loaded: one that does not exist, and one
 * that exists but lacks the functions. The failure is logged once per
 * library and process, at LOG_ERR with the loader's reason; polls give up at
 * once, without a sleep; subscriptions behave as refused ones. Each case
 * runs in a child of its own, since a process decides once. */
#include <syslog.h>

#include <string>
#include <thread>
#include <vector>

#include "fake_time.h"
#include "harness/log_capture.h"
#include "harness/sandbox.h"
#include "platform/sonames.h"
#include "harness/process_maps.h"
#include "recordedtour/recordedtour.h"

namespace {

using tour_test::log_lines;

int calls;
void on_owner(gpointer, gint32, const gchar *) { calls++; }
void on_preset(gpointer, gint32) { calls++; }
void on_moving(gpointer, gboolean) { calls++; }

struct Case {
  const char *soname;
  const char *reason; /* a part of the loader's reason */
};

/* In the child: 0, or the number of failed checks (each printed). */
int run_case(const Case &c) {
  int failed = 0;
  auto check = [&](bool ok, const std::string &what) {
    if (!ok) {
      fprintf(stderr, "FAILED (%s): %s\n", c.soname, what.c_str());
      failed++;
    }
  };
  tour_platform_override_sonames(c.soname, c.soname);
  fake_time_reset();

  /* First uses on several threads at once: one load, one message. */
  std::vector<std::thread> threads;
  std::vector<gint32> results(4, 0);
  for (int i = 0; i < 4; i++)
    threads.emplace_back([&results, i] {
      static const guint32 delays[] = {10, 50};
      RecordedTourPosition p = {1, 2, 3, 4};
      results[i] = poll_status_cache(&p, nullptr, 3, delays, 2, 0);
      if (p.pan != 1 || p.elapsed_ms != 4)
        results[i] = 99;
    });
  for (auto &t : threads)
    t.join();
  for (gint32 r : results)
    check(r == -1, "poll gives -1 and leaves the record, got " + std::to_string(r));
  check(fake_time_sleep_count() == 0,
        "no sleep, got " + std::to_string(fake_time_sleep_count()));

  initialize_subscriber_queue();
  tour_moving_events_init();
  int owner_data = 0, preset_data = 0, moving_data = 0;
  control_queue_events_init(on_owner, &owner_data);
  preset_events_init(on_preset, &preset_data, 3);
  tour_moving_events_enable(on_moving, &moving_data, 11);
  preset_events_init(on_preset, &preset_data, 3); /* again: replaces nothing */
  control_queue_events_cleanup();
  control_queue_events_cleanup();
  preset_events_cleanup(3);
  tour_moving_events_disable(11);
  check(calls == 0, "no callback");

  std::string prefix = std::string("Failed to load platform library ") + c.soname + ": ";
  int errors = 0, give_ups = 0;
  for (const auto &l : log_lines()) {
    if (l.priority == LOG_ERR && l.text.rfind(prefix, 0) == 0 &&
        l.text.find(c.reason) != std::string::npos)
      errors++;
    else if (l.priority == LOG_WARNING &&
             l.text == "Failed polling status cache 5 time in a row, giving up")
      give_ups++;
    else
      check(false, "unexpected log line: " + l.text);
  }
  check(errors == 2, "one failure line per library, got " + std::to_string(errors));
  check(give_ups == 4, "the usual give-up per poll, got " + std::to_string(give_ups));
  check(process_maps_has("libstatuscache") == 0 && process_maps_has("libeventbus") == 0,
        "no stand-in mapped");
  return failed;
}

TEST(PlatformMissingLibrary, PollsGiveUpAtOnceAndSubscriptionsAreRefused) {
  static const Case cases[] = {
      {"libtour-no-such-platform.so.9", "cannot open shared object file"},
      {"libm.so.6", "undefined symbol: "},
  };
  for (const Case &c : cases)
    EXPECT_EQ(tour_test::run_in_child([&] { return run_case(c); }), 0) << c.soname;
}

} // namespace
