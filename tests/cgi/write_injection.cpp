// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include "write_injection.h"

#include <errno.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>

namespace {

std::mutex mutex;
int watched_fd = -1;
std::vector<size_t> chunks;
std::vector<cgi_test::WriteCall> calls;

} // namespace

namespace cgi_test {

void watch_writes(int fd, std::vector<size_t> limits) {
  std::lock_guard<std::mutex> lock(mutex);
  watched_fd = fd;
  chunks = std::move(limits);
  // The number of recorded calls is also the index into chunks, so clearing them makes the new
  // limits start from the first.
  calls.clear();
}

std::vector<WriteCall> watched_writes() {
  std::lock_guard<std::mutex> lock(mutex);
  return calls;
}

void stop_watching_writes() {
  std::lock_guard<std::mutex> lock(mutex);
  watched_fd = -1;
  chunks.clear();
  calls.clear();
}

} // namespace cgi_test

extern "C" ssize_t write(int fd, const void *data, size_t count) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (fd == watched_fd) {
      size_t n = count;
      // With chunks {3, 0} and a count of 10, successive calls write 3, 0, then 3 bytes.
      if (!chunks.empty() && chunks[calls.size() % chunks.size()] < n)
        n = chunks[calls.size() % chunks.size()];
      // Calling write() here would enter this function again and block on the mutex it holds.
      const ssize_t result = syscall(SYS_write, fd, data, n);
      // Recording the call may allocate and change errno, so it is saved first and restored for
      // the caller.
      const int error = errno;
      calls.push_back({data, count, result, result < 0 ? error : 0});
      errno = error;
      return result;
    }
  }
  return syscall(SYS_write, fd, data, count);
}
