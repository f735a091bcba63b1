/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

#define _GNU_SOURCE
#include "process_maps.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Calls each(path, data) for every line of the maps that names a file, in
 * order; stops at a nonzero result and returns it, or -1 without maps. */
static int each_mapped_file(int (*each)(const char *path, void *data), void *data) {
  FILE *maps = fopen("/proc/self/maps", "re");
  if (maps == NULL)
    return -1;
  char line[4096];
  int result = 0;
  while (result == 0 && fgets(line, sizeof line, maps) != NULL) {
    line[strcspn(line, "\n")] = '\0';
    const char *path = strchr(line, '/');
    if (path != NULL)
      result = each(path, data);
  }
  fclose(maps);
  return result;
}

static int starts_with(const char *path, void *data) {
  const char *base = strrchr(path, '/') + 1;
  const char *prefix = data;
  return strncmp(base, prefix, strlen(prefix)) == 0;
}

int process_maps_has(const char *prefix) {
  return each_mapped_file(starts_with, (void *)prefix);
}

struct distinct {
  char last[4096];
  int count;
};

/* A file's mappings are adjacent lines in the maps. */
static int count_distinct(const char *path, void *data) {
  struct distinct *d = data;
  if (strcmp(d->last, path) != 0) {
    d->count++;
    snprintf(d->last, sizeof d->last, "%s", path);
  }
  return 0;
}

int process_maps_objects(void) {
  struct distinct d = {"", 0};
  return each_mapped_file(count_distinct, &d) < 0 ? -1 : d.count;
}

long process_maps_rss_kib(void) {
  FILE *status = fopen("/proc/self/status", "re");
  if (status == NULL)
    return -1;
  char line[256];
  long kib = -1;
  while (fgets(line, sizeof line, status) != NULL)
    if (strncmp(line, "VmRSS:", 6) == 0)
      kib = strtol(line + 6, NULL, 10);
  fclose(status);
  return kib;
}
