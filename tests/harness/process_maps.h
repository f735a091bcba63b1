/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* What this process has mapped, read from /proc/self/maps and
 * /proc/self/status. */
#ifndef TOUR_PROCESS_MAPS_H
#define TOUR_PROCESS_MAPS_H

#ifdef __cplusplus
extern "C" {
#endif

/* 1 if a file whose name (without its directory) starts with prefix is
 * mapped, 0 if none is, -1 if the maps cannot be read. */
int process_maps_has(const char *prefix);
/* The number of distinct files mapped (the program, its shared objects,
 * other mapped files), or -1. */
int process_maps_objects(void);
/* The resident set size in KiB (VmRSS), or -1. */
long process_maps_rss_kib(void);

#ifdef __cplusplus
}
#endif

#endif
