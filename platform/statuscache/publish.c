/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The publishing side of the simulator (statuscache_sim.h). */
#include <errno.h>

#include "statuscache_sim.h"
#include "store.h"

/* Runs change on the locked group and writes it back. */
static int update(const char *group, gboolean create,
                  void (*change)(GKeyFile *, const void *), const void *arg) {
  /* The lock taken by sc_store_open is held until sc_store_close, so the load, the change and the
     save are one step for other threads and processes. */
  sc_store_group g;
  if (sc_store_open(group, create, &g) != 0)
    return -1;
  change(g.file, arg);
  int result = sc_store_save(&g);
  /* Closing makes calls that may overwrite errno, and the caller needs the one that belongs to the
     failed save. */
  int saved = errno;
  sc_store_close(&g);
  errno = saved;
  return result;
}

SC_EXPORT int sc_sim_set_store_dir(const char *dir) {
  if (dir != NULL && dir[0] == '\0') {
    errno = EINVAL;
    return -1;
  }
  sc_store_set_dir(dir);
  return 0;
}

/* Carries the array and its length through update's single untyped argument; it borrows the
   caller's array for the length of that call. */
struct values {
  const sc_sim_value *values;
  size_t n;
};

static void set_values(GKeyFile *file, const void *arg) {
  const struct values *v = arg;
  for (size_t i = 0; i < v->n; i++)
    g_key_file_set_int64(file, SC_STORE_VALUES, v->values[i].key, v->values[i].value);
}

SC_EXPORT int sc_sim_set_values(const char *group, const sc_sim_value *values,
                                size_t n) {
  if (values == NULL && n > 0) {
    errno = EINVAL;
    return -1;
  }
  /* All keys are checked before the group is opened: a bad second key leaves the first one
     unwritten too, and no new group is created. */
  for (size_t i = 0; i < n; i++)
    if (!sc_store_valid_name(values[i].key)) {
      errno = EINVAL;
      return -1;
    }
  struct values v = {values, n};
  return update(group, TRUE, set_values, &v);
}

struct schedule {
  unsigned reads;
  int deliver;
};

/* sc_get_group counts "short" down by one per read and ignores "deliver" once it reaches 0, so
   setting reads to 0 is enough to cancel. */
static void set_schedule(GKeyFile *file, const void *arg) {
  const struct schedule *s = arg;
  g_key_file_set_int64(file, SC_STORE_READS, "short", s->reads);
  g_key_file_set_int64(file, SC_STORE_READS, "deliver", s->deliver);
}

SC_EXPORT int sc_sim_short_reads(const char *group, unsigned reads, int deliver) {
  struct schedule s = {reads, deliver};
  return update(group, FALSE, set_schedule, &s);
}

SC_EXPORT int64_t sc_sim_read_count(const char *group) {
  sc_store_group g;
  /* The 0 for an absent group and the -1 for an error are already this function's own results, so
     both pass straight through. */
  int found = sc_store_open_existing(group, &g);
  if (found <= 0)
    return found;
  /* Nothing is saved here, so asking for the count does not change it. */
  gint64 count = sc_store_get_int(g.file, SC_STORE_READS, "count", 0);
  sc_store_close(&g);
  return count;
}

SC_EXPORT int sc_sim_remove_group(const char *group) {
  sc_store_group g;
  int found = sc_store_open_existing(group, &g);
  if (found <= 0)
    return found;
  /* Unlinked while locked: a reader waiting for the lock opens the path again
   * and finds the group gone. */
  int result = sc_store_unlink(&g);
  int saved = errno;
  sc_store_close(&g);
  errno = saved;
  return result;
}
