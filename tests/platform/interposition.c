/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* A program on the shared library whose platform functions are its own: the
 * library must call them, not open a stand-in. Built twice: with the fake
 * platform in the program itself (linked normally, without -rdynamic), and
 * without it, run with the fake platform's library in LD_PRELOAD
 * (FAKE_PLATFORM_PRELOADED). Exit status 0 when every check holds. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>

#include <recordedtour/recordedtour.h>
#include <statuscache.h>

#include "fake_platform.h"
#include "harness/process_maps.h"

static int failed;
#define CHECK(cond)                                                            \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "FAILED: %s (line %d)\n", #cond, __LINE__);             \
      failed++;                                                                \
    }                                                                          \
  } while (0)

static int owner_calls;
static gint32 owner_token;
static void on_owner(gpointer user_data, gint32 token, const gchar *owner) {
  (void)user_data;
  owner_calls += g_strcmp0(owner, "ui") == 0;
  owner_token = token;
}

int main(void) {
#ifdef FAKE_PLATFORM_PRELOADED
  const FakePlatformCalls *(*get_calls)(void) =
      (const FakePlatformCalls *(*)(void))dlsym(RTLD_DEFAULT, "fake_platform_calls");
  void (*deliver)(const char *, const char *) =
      (void (*)(const char *, const char *))dlsym(RTLD_DEFAULT, "fake_platform_deliver_owner");
  if (get_calls == NULL || deliver == NULL) {
    fprintf(stderr, "FAILED: the fake platform is not preloaded\n");
    return 1;
  }
#else
  const FakePlatformCalls *(*get_calls)(void) = fake_platform_calls;
  void (*deliver)(const char *, const char *) = fake_platform_deliver_owner;
  /* Linked without -rdynamic: of the program's functions only those that
   * the library references (weakly) are in its dynamic symbol table. */
  CHECK(dlsym(RTLD_DEFAULT, "fake_platform_calls") == NULL);
  CHECK(dlsym(RTLD_DEFAULT, "sc_get_group") == (void *)sc_get_group);
#endif
  const FakePlatformCalls *calls = get_calls();

  RecordedTourPosition p = {0, 0, 0, 0};
  CHECK(poll_status_cache(&p, NULL, 0, NULL, 0, 0) == 0);
  CHECK(p.pan == FAKE_PAN && p.tilt == FAKE_TILT && p.zoom == FAKE_ZOOM);
  CHECK(calls->sc_get_group == 1);

  control_queue_events_init(on_owner, NULL);
  CHECK(calls->subscribe == 1);
  deliver("ui", "77");
  CHECK(owner_calls == 1 && owner_token == 77);
  CHECK(calls->events_freed == 1);
  control_queue_events_cleanup();
  CHECK(calls->unsubscribe == 1);
  deliver("ui", "78"); /* the handler of a subscription that ended: no callback */
  CHECK(owner_calls == 1);

  CHECK(process_maps_has("libstatuscache") == 0);
  CHECK(process_maps_has("libeventbus") == 0);
  if (failed == 0)
    printf("the library called the %s platform functions\n",
#ifdef FAKE_PLATFORM_PRELOADED
           "preloaded"
#else
           "program's own"
#endif
    );
  return failed == 0 ? 0 : 1;
}
