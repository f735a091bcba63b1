/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

#include "standin_bus.h"

#include <dlfcn.h>
#include <stdio.h>

#include <eventbus_sim.h>
#include <ptzsim.h>

/* Publishes simulated PTZ events and reads the bus's counters through function pointers shared by
   the whole file. standin_bus_open fills them, from linked symbols or by dlsym, and must return 0
   before another function here is called. A publish call builds the event with the simulator and
   passes it straight to the bus. */
static __typeof__(&ptzsim_preset_event_new) preset_event;
static __typeof__(&ptzsim_move_event_new) move_event;
static __typeof__(&ptzsim_channel_name) channel_name;
static __typeof__(&event_publish) publish;
static __typeof__(&eventbus_flush) flush;
static __typeof__(&eventbus_sim_get_stats) get_stats;

int standin_bus_open(const char *soname) {
#ifdef STANDIN_BUS_LINKED
  /* Linked by the program: their functions are called as any program calls
   * them. */
  (void)soname;
  preset_event = ptzsim_preset_event_new;
  move_event = ptzsim_move_event_new;
  channel_name = ptzsim_channel_name;
  publish = event_publish;
  flush = eventbus_flush;
  get_stats = eventbus_sim_get_stats;
  return 0;
#else
  /* RTLD_NOLOAD gives a handle only if the bus is already in the process, so the library must have
     opened it first, for instance by subscribing. Loading it here would hide that it had not. */
  void *bus = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
  if (bus == NULL) {
    fprintf(stderr, "the stand-in bus %s is not loaded: %s\n", soname, dlerror());
    return -1;
  }
  publish = (__typeof__(publish))dlsym(bus, "event_publish");
  flush = (__typeof__(flush))dlsym(bus, "eventbus_flush");
  get_stats = (__typeof__(get_stats))dlsym(bus, "eventbus_sim_get_stats");
  dlclose(bus); /* it stays loaded: the library holds it */
  /* Opened for good: it publishes through the bus that is loaded now. */
  void *sim = dlopen(PTZSIM_SONAME, RTLD_NOW);
  if (sim == NULL) {
    fprintf(stderr, "the PTZ head simulator %s cannot be opened: %s\n", PTZSIM_SONAME,
            dlerror());
    return -1;
  }
  preset_event = (__typeof__(preset_event))dlsym(sim, "ptzsim_preset_event_new");
  move_event = (__typeof__(move_event))dlsym(sim, "ptzsim_move_event_new");
  channel_name = (__typeof__(channel_name))dlsym(sim, "ptzsim_channel_name");
  /* One check covers both libraries, since dlsym gives NULL for a missing name; calling such a
     pointer later would crash. */
  if (publish == NULL || flush == NULL || get_stats == NULL || preset_event == NULL ||
      move_event == NULL || channel_name == NULL) {
    fprintf(stderr, "the stand-in bus %s or the simulator lacks its functions\n", soname);
    return -1;
  }
  return 0;
#endif
}

void standin_bus_publish_preset(int channel, const char *value) {
  char name[PTZSIM_NAME_SIZE];
  publish(preset_event(channel_name(name, channel), value, "3"));
}

void standin_bus_publish_move(int channel, const char *value) {
  char name[PTZSIM_NAME_SIZE];
  publish(move_event(channel_name(name, channel), value));
}

/* Call this before comparing counters, or events still being handled may be missing from them. */
void standin_bus_flush(void) { flush(); }

/* Copying field by field keeps EventBusStats out of the header, so a program that includes
   libevent's headers needs none of the bus's. */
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
