/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Private to the simulated status cache: the file store behind it. Each group
 * is one key file in the store directory, held under an exclusive flock()
 * while it is read or changed, which orders threads and processes alike. */
#ifndef STATUSCACHE_STORE_H
#define STATUSCACHE_STORE_H

#include <glib.h>

#define SC_EXPORT __attribute__((visibility("default")))

/* Key file groups of a group's file. */
#define SC_STORE_VALUES "values"
#define SC_STORE_READS "reads"

typedef struct sc_store_group {
  int fd;
  GKeyFile *file;
  char *path;
  gsize size; /* of the file as loaded */
} sc_store_group;

/* TRUE for a usable group or key name (see statuscache_sim.h). */
gboolean sc_store_valid_name(const char *name);

/* Sets the store directory of this process (NULL: the default). */
void sc_store_set_dir(const char *dir);

/* Opens and locks group's file and loads it; with create, makes the store
 * directory and an empty group as needed. 0, or -1 with errno (EINVAL for a
 * malformed name, ENOENT when the group does not exist and create is FALSE). */
int sc_store_open(const char *group, gboolean create, sc_store_group *g);

/* sc_store_open of a group that may not exist: 1 when opened, 0 when the
 * group does not exist, or -1 with errno. */
int sc_store_open_existing(const char *group, sc_store_group *g);

/* Writes g->file back in place. 0, or -1 with errno. */
int sc_store_save(sc_store_group *g);

/* Removes the locked group's file. 0, or -1 with errno. */
int sc_store_unlink(sc_store_group *g);

/* Unlocks and closes; safe on a group that failed to open. */
void sc_store_close(sc_store_group *g);

/* An integer of the file, or fallback when absent or malformed. */
gint64 sc_store_get_int(GKeyFile *file, const char *section, const char *key,
                        gint64 fallback);

#endif
