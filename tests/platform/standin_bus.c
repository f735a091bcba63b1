/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

#include "standin_bus.h"

#include <dlfcn.h>
#include <stdio.h>

#include <eventbus_sim.h>

static __typeof__(&event_new_with_values) make;
static __typeof__(&event_publish) publish;
static __typeof__(&eventbus_flush) flush;
static __typeof__(&eventbus_sim_get_stats) get_stats;

int standin_bus_open(const char *soname) {
#ifdef STANDIN_BUS_LINKED
  /* Linked by the program: its functions are called as any program calls
   * them. */
  (void)soname;
  make = event_new_with_values;
  publish = event_publish;
  flush = eventbus_flush;
  get_stats = eventbus_sim_get_stats;
  return 0;
#else
  void *handle = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
  if (handle == NULL) {
    fprintf(stderr, "the stand-in bus %s is not loaded: %s\n", soname, dlerror());
    return -1;
  }
  make = (__typeof__(make))dlsym(handle, "event_new_with_values");
  publish = (__typeof__(publish))dlsym(handle, "event_publish");
  flush = (__typeof__(flush))dlsym(handle, "eventbus_flush");
  get_stats = (__typeof__(get_stats))dlsym(handle, "eventbus_sim_get_stats");
  dlclose(handle); /* it stays loaded: the library holds it */
  if (make == NULL || publish == NULL || flush == NULL || get_stats == NULL) {
    fprintf(stderr, "the stand-in bus %s lacks its simulator functions\n", soname);
    return -1;
  }
  return 0;
#endif
}

void standin_bus_publish(const char *topic1, int channel, const char *name, const char *value) {
  char topic2[32];
  snprintf(topic2, sizeof topic2, "Channel_%d", channel);
  publish(make("topic0", "PTZController", "topic1", topic1, "topic2", topic2, name, value,
               "PresetToken", "3", NULL));
}

void standin_bus_flush(void) { flush(); }

void standin_bus_stats(StandinBusStats *stats) {
  EventBusStats s;
  get_stats(&s);
  stats->published = s.published;
  stats->delivered = s.delivered;
  stats->freed = s.freed;
  stats->bad_frees = s.bad_frees;
  stats->live = s.live;
  stats->subscriptions = s.subscriptions;
}
