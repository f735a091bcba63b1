// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* Replays a fuzz target's seed corpus as an ordinary test: every file in the
 * directory given is run through LLVMFuzzerTestOneInput once, in name order,
 * each named on stderr before it runs so that a failing case is known. A
 * target's checks abort the process; so does a sanitizer report. */
#include <glib.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

gint compare_names(gconstpointer a, gconstpointer b) {
  return strcmp(*(const char *const *)a, *(const char *const *)b);
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  GError *error = nullptr;
  GDir *dir = g_dir_open(argv[1], 0, &error);
  if (dir == nullptr) {
    fprintf(stderr, "%s\n", error->message);
    g_error_free(error);
    return 1;
  }
  GPtrArray *names = g_ptr_array_new_with_free_func(g_free);
  for (const char *name; (name = g_dir_read_name(dir)) != nullptr;)
    g_ptr_array_add(names, g_strdup(name));
  g_dir_close(dir);
  g_ptr_array_sort(names, compare_names);

  int replayed = 0;
  for (guint i = 0; i < names->len; i++) {
    const char *name = (const char *)g_ptr_array_index(names, i);
    char *path = g_build_filename(argv[1], name, nullptr);
    char *contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path, &contents, &length, &error)) {
      fprintf(stderr, "%s\n", error->message);
      return 1;
    }
    fprintf(stderr, "replaying %s (%zu bytes)\n", name, (size_t)length);
    /* An exactly sized copy, so that a read past the input is reported. */
    uint8_t *data = (uint8_t *)g_memdup2(contents, length);
    LLVMFuzzerTestOneInput(data, length);
    g_free(data);
    g_free(contents);
    g_free(path);
    replayed++;
  }
  g_ptr_array_free(names, TRUE);
  printf("replayed %d inputs\n", replayed);
  return replayed > 0 ? 0 : 1;
}
