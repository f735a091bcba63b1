/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The status cache: named groups of values that the camera's services publish
 * (the PTZ control publishes its position here) and that any process reads.
 *
 * A reader describes the values it wants as a NULL-terminated list of entries
 * and gets, in one call, each value that the group holds for an entry's key,
 * written into the entry's destination. */
#ifndef STATUSCACHE_H
#define STATUSCACHE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Value type codes of an entry: the form its destination expects. */
#define SC_TYPE_INT32 4 /* a 32-bit integer, copied exactly as stored */

/* The entry layout below; the third argument of sc_get_group. */
#define SC_ENTRY_VERSION 1

/* No entry flags are defined yet; flags must be 0. */
#define SC_ENTRY_NO_FLAGS 0u

typedef struct sc_entry {
  const char *key; /* NUL-terminated key name */
  uint32_t type;   /* SC_TYPE_* of the destination */
  void *value;     /* receives the value; left untouched when not delivered */
  uint32_t flags;  /* SC_ENTRY_NO_FLAGS */
} sc_entry;

/* Reads group into the entries of the NULL-terminated list, in order. An
 * entry is delivered when the group holds its key with a value of its type;
 * entries that are not delivered keep their destinations. version is
 * SC_ENTRY_VERSION. Returns the number of entries delivered (0 for a group
 * that was never published), or -1 with errno set for a NULL or malformed
 * argument (EINVAL) or a store that cannot be read. */
int sc_get_group(const char *group, sc_entry *const *entries, int version);

#ifdef __cplusplus
}
#endif

#endif
