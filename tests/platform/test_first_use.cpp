// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* The platform libraries are opened on first use: a CGI request maps none of
 * them, nor GIO; the first poll opens the status cache, the first
 * subscription the event bus (without GIO), and both then work as linked.
 *
 * This program links neither stand-in; it finds them through its run path,
 * as the library does. Each case needs a process of its own, which ctest
 * gives it: what a process has opened stays open. */
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <statuscache_sim.h>
#include <eventbus_sim.h>

#include <string>

#include "cgi_request.h"
#include "harness/sandbox.h"
#include "platform/sonames.h"
#include "process_maps.h"
#include "recordedtour/recordedtour.h"

namespace {

using tour_test::SandboxTest;

void expect_no_platform_mapped() {
  EXPECT_EQ(process_maps_has("libstatuscache"), 0);
  EXPECT_EQ(process_maps_has("libeventbus"), 0);
  EXPECT_EQ(process_maps_has("libgio-2.0"), 0);
  EXPECT_EQ(process_maps_has("dbus-link"), 0);
}

/* A function of a stand-in that this process has opened already. */
template <class F> F opened(const char *soname, const char *name) {
  void *handle = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr)
    return nullptr;
  void *f = dlsym(handle, name);
  dlclose(handle);
  return reinterpret_cast<F>(f);
}

TEST_F(SandboxTest, CgiRequestMapsNoPlatformLibrary) {
  ASSERT_EQ(cgi_request_write_catalogue(box.catalogue_path().c_str()), 0);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int length = cgi_request(fds[1]);
  ASSERT_GT(length, 0);
  std::string response(static_cast<size_t>(length), '\0');
  ASSERT_EQ(read(fds[0], response.data(), response.size()), length);
  close(fds[0]);
  EXPECT_EQ(response.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << response;
  EXPECT_NE(response.find("<NiceName>Gate&amp;Yard</NiceName>"), std::string::npos) << response;
  EXPECT_NE(response.find("<RecordingId>4</RecordingId>"), std::string::npos) << response;
  expect_no_platform_mapped();
}

int owner_calls;
gint32 owner_token;
void on_owner(gpointer, gint32 token, const gchar *) {
  owner_calls++;
  owner_token = token;
}

TEST_F(SandboxTest, FirstPollAndFirstSubscriptionOpenTheStandIns) {
  unsetenv("EVENTBUS_ADDRESS");
  setenv("STATUSCACHE_SIM_DIR", box.root().c_str(), 1);
  expect_no_platform_mapped();

  RecordedTourPosition position = {};
  EXPECT_EQ(poll_status_cache(&position, nullptr, 0, nullptr, 0, 7), -1); /* not published */
  EXPECT_EQ(process_maps_has("libstatuscache"), 1);
  EXPECT_EQ(process_maps_has("libeventbus"), 0);
  auto set_values = opened<decltype(&sc_sim_set_values)>(tour_platform_statuscache_soname(),
                                                         "sc_sim_set_values");
  ASSERT_NE(set_values, nullptr);
  const sc_sim_value values[] = {
      {"PAN_MECH_STEPS", 1200}, {"TILT_MECH_STEPS", -350}, {"ZOOM_QELVA", 4000}};
  ASSERT_EQ(set_values("PTZ_POSITION_IS7", values, 3), 0);
  ASSERT_EQ(poll_status_cache(&position, nullptr, 0, nullptr, 0, 7), 0);
  EXPECT_EQ(position.pan, 1200);
  EXPECT_EQ(position.tilt, -350);
  EXPECT_EQ(position.zoom, 4000);

  control_queue_events_init(on_owner, nullptr);
  EXPECT_EQ(process_maps_has("libeventbus"), 1);
  EXPECT_EQ(process_maps_has("libgio-2.0"), 0);
  EXPECT_EQ(process_maps_has("dbus-link"), 0);
  auto make = opened<decltype(&event_new_with_values)>(tour_platform_eventbus_soname(),
                                                       "event_new_with_values");
  auto publish = opened<decltype(&event_publish)>(tour_platform_eventbus_soname(), "event_publish");
  auto flush = opened<decltype(&eventbus_flush)>(tour_platform_eventbus_soname(), "eventbus_flush");
  ASSERT_TRUE(make != nullptr && publish != nullptr && flush != nullptr);
  publish(make("topic0", "PTZController", "topic1", "ControlQueue", "queue_owner", "ui",
               "PTZConfigurationToken", "12", nullptr));
  flush();
  EXPECT_EQ(owner_calls, 1);
  EXPECT_EQ(owner_token, 12);
  control_queue_events_cleanup();
  publish(make("topic0", "PTZController", "topic1", "ControlQueue", "queue_owner", "ui",
               "PTZConfigurationToken", "13", nullptr));
  flush();
  EXPECT_EQ(owner_calls, 1);
}

} // namespace
