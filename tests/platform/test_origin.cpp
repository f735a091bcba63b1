// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* How the loader tells a deliberate interposition (the program's own
 * definition, or a preloaded object's) from a definition that is merely in
 * the global scope. The cases named Preloaded run with the fake platform
 * library (FAKE_PLATFORM_LIBRARY) preloaded, the others without; each one
 * run the other way says so and is skipped. */
#include <dlfcn.h>
#include <stdlib.h>

#include <ptzsim.h>

#include "fake_platform.h"
#include "harness/sandbox.h"
#include "platform/interposition.h"
#include "platform/sonames.h"
#include "recordedtour/recordedtour.h"

namespace {

using tour_platform::Origin;
using tour_platform::origin_of;
using tour_test::SandboxTest;

bool fake_platform_preloaded() { return dlsym(RTLD_DEFAULT, "fake_platform_calls") != nullptr; }

int program_function() { return 1; }

/* A function of a library the program links, as that library defines it. */
void *linked_function() {
  void *glib = dlopen("libglib-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
  void *f = glib != nullptr ? dlsym(glib, "g_free") : nullptr;
  if (glib != nullptr)
    dlclose(glib);
  return f;
}

TEST(PlatformOrigin, TheProgramAndItsLinkedLibraries) {
  EXPECT_EQ(origin_of(reinterpret_cast<void *>(&program_function)), Origin::program);
  ASSERT_NE(linked_function(), nullptr);
  EXPECT_EQ(origin_of(linked_function()), Origin::other);
  int on_the_stack = 0;
  EXPECT_EQ(origin_of(&on_the_stack), Origin::other); /* in no object */
}

/* Told by the dynamic linker's list, not by the environment, which the
 * program may change before the first use. */
TEST(PlatformOrigin, PreloadedObjectAlsoOnceLdPreloadIsGone) {
  if (!fake_platform_preloaded())
    GTEST_SKIP() << "runs with the fake platform preloaded";
  unsetenv("LD_PRELOAD");
  void *preloaded = dlsym(RTLD_DEFAULT, "sc_get_group");
  ASSERT_NE(preloaded, nullptr);
  EXPECT_EQ(origin_of(preloaded), Origin::preloaded);
  EXPECT_EQ(origin_of(linked_function()), Origin::other);
}

/* A library opened later with RTLD_GLOBAL puts its definitions into the
 * global scope; they are not the platform's, and the poll reads the
 * stand-in's status cache instead. */
TEST_F(SandboxTest, ALibraryOpenedGloballyLaterIsPassedOver) {
  if (fake_platform_preloaded())
    GTEST_SKIP() << "runs without a preloaded library";
  void *fake = dlopen(FAKE_PLATFORM_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
  ASSERT_NE(fake, nullptr) << dlerror();
  void *global = dlsym(RTLD_DEFAULT, "sc_get_group");
  ASSERT_EQ(global, dlsym(fake, "sc_get_group"));
  EXPECT_EQ(origin_of(global), Origin::other);

  setenv("STATUSCACHE_SIM_DIR", box.root().c_str(), 1);
  RecordedTourPosition p = {0, 0, 0, 0};
  EXPECT_EQ(poll_status_cache(&p, nullptr, 0, nullptr, 0, 3), -1); /* not published */
  void *cache = dlopen(tour_platform_statuscache_soname(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(cache, nullptr) << "the first poll opens the stand-in";
  dlclose(cache);
  /* The PTZ head simulator publishes into the stand-in. */
  void *sim = dlopen(PTZSIM_SONAME, RTLD_NOW);
  ASSERT_NE(sim, nullptr) << dlerror();
  auto publish = reinterpret_cast<decltype(&ptzsim_publish_position)>(
      dlsym(sim, "ptzsim_publish_position"));
  ASSERT_NE(publish, nullptr);
  ASSERT_EQ(publish(3, 1200, -350, 4000), 0);
  ASSERT_EQ(poll_status_cache(&p, nullptr, 0, nullptr, 0, 3), 0);
  EXPECT_EQ(p.pan, 1200);
  EXPECT_EQ(p.zoom, 4000);
  auto calls = reinterpret_cast<const FakePlatformCalls *(*)(void)>(
      dlsym(fake, "fake_platform_calls"));
  ASSERT_NE(calls, nullptr);
  EXPECT_EQ(calls()->sc_get_group, 0);
}

} // namespace
