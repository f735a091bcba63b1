// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* The platform libraries are opened on first use: a CGI request maps none of
 * them, nor GIO; the first poll opens the status cache, the first
 * subscription the event bus (without GIO), and both then work as linked.
 *
 * This program links neither stand-in; it finds them through its run path,
 * as the library does, and the PTZ head simulator too, which it opens only
 * once both are open. Each case needs a process of its own, which ctest
 * gives it: what a process has opened stays open. */
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <ptzsim.h>

#include <string>

#include "harness/cgi_request.h"
#include "harness/sandbox.h"
#include "harness/process_maps.h"
#include "recordedtour/recordedtour.h"

namespace {

using tour_test::SandboxTest;

void expect_no_platform_mapped() {
  EXPECT_EQ(process_maps_has("libstatuscache"), 0);
  EXPECT_EQ(process_maps_has("libeventbus"), 0);
  EXPECT_EQ(process_maps_has("libgio-2.0"), 0);
  EXPECT_EQ(process_maps_has("dbus-link"), 0);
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
  control_queue_events_init(on_owner, nullptr);
  EXPECT_EQ(process_maps_has("libeventbus"), 1);
  EXPECT_EQ(process_maps_has("libgio-2.0"), 0);
  EXPECT_EQ(process_maps_has("dbus-link"), 0);

  /* Both work as linked: the PTZ head simulator, opened now, publishes into
   * the stand-ins that the library opened. */
  void *sim = dlopen(PTZSIM_SONAME, RTLD_NOW);
  ASSERT_NE(sim, nullptr) << dlerror();
  auto publish_position = reinterpret_cast<decltype(&ptzsim_publish_position)>(
      dlsym(sim, "ptzsim_publish_position"));
  auto publish_owner =
      reinterpret_cast<decltype(&ptzsim_publish_owner)>(dlsym(sim, "ptzsim_publish_owner"));
  ASSERT_TRUE(publish_position != nullptr && publish_owner != nullptr);
  ASSERT_EQ(publish_position(7, 1200, -350, 4000), 0);
  ASSERT_EQ(poll_status_cache(&position, nullptr, 0, nullptr, 0, 7), 0);
  EXPECT_EQ(position.pan, 1200);
  EXPECT_EQ(position.tilt, -350);
  EXPECT_EQ(position.zoom, 4000);
  publish_owner(12, "ui");
  EXPECT_EQ(owner_calls, 1);
  EXPECT_EQ(owner_token, 12);
  control_queue_events_cleanup();
  publish_owner(13, "ui");
  EXPECT_EQ(owner_calls, 1);
  dlclose(sim);
}

} // namespace
