/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The publishing side of the simulated status cache, for development builds:
 * tests, tools and simulators publish groups of values here, and every
 * process that reads with sc_get_group() sees them.
 *
 * The groups live in a store directory shared by all processes of the user:
 * the directory set with sc_sim_set_store_dir(), else $STATUSCACHE_SIM_DIR,
 * else "statuscache-sim" under the user's run-time directory. Each group is
 * one small file there, locked for every read and write, so readers and
 * publishers in any number of threads and processes see whole updates. */
#ifndef STATUSCACHE_SIM_H
#define STATUSCACHE_SIM_H

#include <stddef.h>
#include <stdint.h>

#include <statuscache.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct sc_sim_value {
  const char *key;
  int32_t value;
} sc_sim_value;

/* Uses dir as the store of this process from now on (NULL: back to the
 * default). The string is copied. 0, or -1 (EINVAL) for an empty dir. */
int sc_sim_set_store_dir(const char *dir);

/* Sets n values of group, adding the group and keys as needed; keys not named
 * keep their values. Group and key names are 1 to 255 characters of
 * A-Z a-z 0-9 _ - . : and do not start with '.'. 0, or -1 with errno. */
int sc_sim_set_values(const char *group, const sc_sim_value *values, size_t n);

/* Makes the next `reads` reads of group deliver at most `deliver` entries; a
 * negative deliver makes each of them fail with that result instead. reads 0
 * cancels a schedule. The group must have been published. 0, or -1 with
 * errno (ENOENT for a group never published). */
int sc_sim_short_reads(const char *group, unsigned reads, int deliver);

/* The number of sc_get_group() calls on group since it was first published,
 * 0 for a group that does not exist, or -1 with errno. */
int64_t sc_sim_read_count(const char *group);

/* Removes group with its values, schedule and read count. 0 (also when it did
 * not exist), or -1 with errno. */
int sc_sim_remove_group(const char *group);

#ifdef __cplusplus
}
#endif

#endif
