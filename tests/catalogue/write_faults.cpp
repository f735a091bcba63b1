// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include "catalogue/write_faults.h"

#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <glib.h>

#include <mutex>

namespace tour_test {
namespace {

std::mutex fault_mutex;
std::set<int> failing_writes;
int write_calls;

} // namespace

void fail_file_writes(std::set<int> failing) {
  std::lock_guard<std::mutex> lock(fault_mutex);
  failing_writes = std::move(failing);
  write_calls = 0;
}

int file_write_calls() {
  std::lock_guard<std::mutex> lock(fault_mutex);
  return write_calls;
}

} // namespace tour_test

using namespace tour_test;

/* Both ways of the library's writes: g_file_set_contents for the rewrites,
 * g_file_set_contents_full for generate. Each call counts once. */
extern "C" gboolean g_file_set_contents_full(const gchar *filename,
                                             const gchar *contents, gssize length,
                                             GFileSetContentsFlags flags, int mode,
                                             GError **error) {
  using real_fn = gboolean (*)(const gchar *, const gchar *, gssize,
                               GFileSetContentsFlags, int, GError **);
  static const real_fn real =
      reinterpret_cast<real_fn>(dlsym(RTLD_NEXT, "g_file_set_contents_full"));
  if (real == nullptr)
    abort();
  bool fail;
  {
    std::lock_guard<std::mutex> lock(fault_mutex);
    fail = failing_writes.count(++write_calls) > 0;
  }
  if (fail) {
    g_set_error_literal(error, G_FILE_ERROR, G_FILE_ERROR_NOSPC, "injected fault");
    return FALSE;
  }
  return real(filename, contents, length, flags, mode, error);
}

extern "C" gboolean g_file_set_contents(const gchar *filename,
                                        const gchar *contents, gssize length,
                                        GError **error) {
  /* What GLib's own g_file_set_contents does. */
  return g_file_set_contents_full(
      filename, contents, length,
      GFileSetContentsFlags(G_FILE_SET_CONTENTS_CONSISTENT |
                            G_FILE_SET_CONTENTS_ONLY_EXISTING),
      0666, error);
}
