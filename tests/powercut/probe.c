/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The power-cut test's probe: describes what the library sees in a catalogue
 * directory, one "part<TAB>value" line each, for the replay to compare with
 * what the workload saw after each operation (verdict.h):
 *
 *   catalogue   loads | missing | empty (0 bytes) | NUL bytes (N) |
 *               does not load (N bytes)   (the file, and tour_key_file_valid)
 *   layout      whole | N of 50 slot keys | -     (the ten slot groups, read
 *               as the library's key file)
 *   slotN       free | id=I name=... status=... camera=C loopdelay=D |
 *               unreadable                 (one fetch of all slots)
 *   recordingN  absent | empty | unreadable | S bytes, fnv1a64 H |
 *               S bytes, all zeros   (the stored recording, mapped as a
 *               player maps it)
 *
 *   powercut_probe ETC_DIR TMP_DIR SEM_NAME
 *
 * The paths reach the library through its test seam. Exit status 0, or 2 for
 * a wrong command line. */
#include <errno.h>
#include <fcntl.h>
#include <glib.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <recordedtour/recordedtour.h>

#include "base/paths.h"

static const char *const slot_keys[] = {"name", "status", "id", "camera", "loopdelay"};

static void describe_file(const char *path) {
  gchar *bytes = NULL;
  gsize length = 0, i;
  struct stat st;

  if (stat(path, &st) != 0) {
    printf("catalogue\t%s\n", errno == ENOENT ? "missing" : g_strerror(errno));
    return;
  }
  if (st.st_size == 0) {
    printf("catalogue\tempty (0 bytes)\n");
    return;
  }
  if (g_file_get_contents(path, &bytes, &length, NULL)) {
    for (i = 0; i < length && bytes[i] == '\0'; i++) {
    }
    if (i == length) {
      printf("catalogue\tNUL bytes (%lu)\n", (unsigned long)length);
      g_free(bytes);
      return;
    }
    g_free(bytes);
  }
  if (tour_key_file_valid())
    printf("catalogue\tloads\n");
  else
    printf("catalogue\tdoes not load (%lld bytes)\n", (long long)st.st_size);
}

static void describe_layout(const char *path) {
  GKeyFile *file = g_key_file_new();
  int slot, key, present = 0;

  if (!g_key_file_load_from_file(file, path, G_KEY_FILE_NONE, NULL)) {
    printf("layout\t-\n");
    g_key_file_free(file);
    return;
  }
  for (slot = 0; slot < CATALOGUE_SLOTS; slot++) {
    gchar *group = g_strdup_printf("recordedtour%d", slot);
    for (key = 0; key < (int)G_N_ELEMENTS(slot_keys); key++)
      present += g_key_file_has_key(file, group, slot_keys[key], NULL) ? 1 : 0;
    g_free(group);
  }
  if (present == CATALOGUE_SLOTS * (int)G_N_ELEMENTS(slot_keys))
    printf("layout\twhole\n");
  else
    printf("layout\t%d of %d slot keys\n", present,
           CATALOGUE_SLOTS * (int)G_N_ELEMENTS(slot_keys));
  g_key_file_free(file);
}

static void describe_slots(void) {
  RecordedTourInfo tours[CATALOGUE_SLOTS];
  int slot;

  memset(tours, 0, sizeof tours);
  for (slot = 0; slot < CATALOGUE_SLOTS; slot++) tours[slot].id = -1;
  if (tour_key_file_recorded_tour_fetch_all_recorded_tours(tours, CATALOGUE_SLOTS) !=
      RECORDED_TOUR_OK) {
    for (slot = 0; slot < CATALOGUE_SLOTS; slot++) printf("slot%d\tunreadable\n", slot);
    return;
  }
  for (slot = 0; slot < CATALOGUE_SLOTS; slot++) {
    const RecordedTourInfo *t = &tours[slot];
    if (t->id == -1)
      printf("slot%d\tfree\n", slot);
    else
      printf("slot%d\tid=%d name=%s status=%s camera=%d loopdelay=%d\n", slot, (int)t->id,
             t->name, t->status, (int)t->camera, (int)t->loopdelay);
  }
}

static void describe_recording(int number) {
  void *map = NULL;
  gint32 fd = -1, size = 0, i;
  guint64 hash = 14695981039346656037ULL;
  gboolean zeros = TRUE;
  gchar *path;
  struct stat st;

  if (!recorded_tour_file_exists(number)) {
    printf("recording%d\tabsent\n", number);
    return;
  }
  path = g_strdup_printf("%s/rectour%d", tour_etc_dir(), number);
  if (stat(path, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) {
    printf("recording%d\tempty\n", number);
    g_free(path);
    return;
  }
  g_free(path);
  if (get_mmap_of_existing_file(&map, &fd, &size, number) != RECORDED_TOUR_OK) {
    printf("recording%d\tunreadable\n", number);
    return;
  }
  for (i = 0; i < size; i++) {
    guint8 byte = ((const guint8 *)map)[i];
    hash = (hash ^ byte) * 1099511628211ULL;
    zeros = zeros && byte == 0;
  }
  if (zeros)
    printf("recording%d\t%d bytes, all zeros\n", number, (int)size);
  else
    printf("recording%d\t%d bytes, fnv1a64 %016llx\n", number, (int)size, (unsigned long long)hash);
  munmap(map, (size_t)size);
  close(fd);
}

int main(int argc, char **argv) {
  gchar *path;
  int number;

  if (argc != 4) {
    fprintf(stderr, "usage: powercut_probe ETC_DIR TMP_DIR SEM_NAME\n");
    return 2;
  }
  tour_paths_override(argv[1], argv[2], argv[3]);
  tour_key_file_init();
  path = tour_catalogue_path();
  describe_file(path);
  describe_layout(path);
  describe_slots();
  for (number = 0; number < CATALOGUE_SLOTS; number++) describe_recording(number);
  g_free(path);
  tour_key_file_finalize();
  return 0;
}
