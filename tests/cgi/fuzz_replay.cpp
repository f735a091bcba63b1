/* Replays the fuzz target's seed corpus as an ordinary test: every file in
 * the directory given is run through the target once. */
#include <glib.h>
#include <stdint.h>
#include <stdio.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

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
  int replayed = 0;
  for (const char *name; (name = g_dir_read_name(dir)) != nullptr;) {
    char *path = g_build_filename(argv[1], name, nullptr);
    char *contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path, &contents, &length, &error)) {
      fprintf(stderr, "%s\n", error->message);
      return 1;
    }
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(contents), length);
    g_free(contents);
    g_free(path);
    replayed++;
  }
  g_dir_close(dir);
  printf("replayed %d inputs\n", replayed);
  return replayed > 0 ? 0 : 1;
}
