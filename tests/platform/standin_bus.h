/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The simulator side of the stand-in event bus, for a program that also
 * links libevent (which has an event_new of its own): built with
 * STANDIN_BUS_LINKED for a program linked with the stand-in, which calls its
 * functions directly, else each is taken from the stand-in by its soname,
 * once the library has loaded it. */
#ifndef TOUR_STANDIN_BUS_H
#define TOUR_STANDIN_BUS_H

#include <glib.h>

/* 0 when the stand-in is there with every function below, else -1
 * (printed). */
int standin_bus_open(const char *soname);
/* Publishes a PTZ event of family topic1 ("PTZPresets" or "Move") on channel
 * "Channel_<channel>" with name = value and PresetToken = 3 (which the
 * movement handler does not read). */
void standin_bus_publish(const char *topic1, int channel, const char *name, const char *value);
/* Waits until this process's subscriptions have handled every event. */
void standin_bus_flush(void);

/* The bus's counters of events. */
typedef struct {
  guint64 published, delivered, freed, bad_frees, live;
  guint32 subscriptions;
} StandinBusStats;
void standin_bus_stats(StandinBusStats *stats);

#endif
