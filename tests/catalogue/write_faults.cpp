// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include "catalogue/write_faults.h"

#include <errno.h>
#include <glib.h>
#include <limits.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>

namespace tour_test {
namespace {

std::mutex fault_mutex;
std::set<int> failing_writes;
int write_calls;
std::string failing_close_path;

bool fd_is_on(int fd, const std::string &path) {
  char link[64], target[PATH_MAX];
  g_snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof target - 1);
  return n > 0 && std::string(target, (size_t)n) == path;
}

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

void fail_next_close_of(const std::string &path) {
  std::lock_guard<std::mutex> lock(fault_mutex);
  failing_close_path = path;
}

} // namespace tour_test

using namespace tour_test;

extern "C" gboolean g_file_set_contents(const gchar *filename,
                                        const gchar *contents, gssize length,
                                        GError **error) {
  bool fail;
  {
    std::lock_guard<std::mutex> lock(fault_mutex);
    fail = failing_writes.count(++write_calls) > 0;
  }
  if (fail) {
    g_set_error_literal(error, G_FILE_ERROR, G_FILE_ERROR_NOSPC, "injected fault");
    return FALSE;
  }
  /* What GLib's own g_file_set_contents does. */
  return g_file_set_contents_full(
      filename, contents, length,
      GFileSetContentsFlags(G_FILE_SET_CONTENTS_CONSISTENT |
                            G_FILE_SET_CONTENTS_ONLY_EXISTING),
      0666, error);
}

extern "C" int close(int fd) {
  bool fail = false;
  {
    std::lock_guard<std::mutex> lock(fault_mutex);
    if (!failing_close_path.empty() && fd_is_on(fd, failing_close_path)) {
      failing_close_path.clear();
      fail = true;
    }
  }
  int rc = (int)syscall(SYS_close, fd);
  if (fail) {
    errno = EIO;
    return -1;
  }
  return rc;
}
