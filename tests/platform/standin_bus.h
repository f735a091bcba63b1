/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The PTZ head simulator and the stand-in event bus, for a program that also
 * links libevent (which has an event_new and an event_free of its own):
 * built with STANDIN_BUS_LINKED for a program linked with the stand-in and
 * the simulator, which calls their functions directly, else each is taken
 * by its soname, once the library has loaded the stand-in (the simulator,
 * which needs it, is opened then). */
#ifndef TOUR_STANDIN_BUS_H
#define TOUR_STANDIN_BUS_H

#include <glib.h>

/* 0 when the stand-in is there and the simulator opens, with every function
 * below, else -1 (printed). */
int standin_bus_open(const char *soname);
/* Publishes a preset event of channel with on_preset = value and
 * PresetToken = 3, or a movement event with is_moving = value. */
void standin_bus_publish_preset(int channel, const char *value);
void standin_bus_publish_move(int channel, const char *value);
/* Waits until this process's subscriptions have handled every event. */
void standin_bus_flush(void);

/* The bus's counters of events. */
typedef struct {
  guint64 published, delivered, freed, bad_frees, live;
  guint32 subscriptions;
} StandinBusStats;
void standin_bus_stats(StandinBusStats *stats);

#endif
