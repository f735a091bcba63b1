// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include "catalogue/write_faults.h"

#include <errno.h>

#include <mutex>

#include "catalogue/replace_file.h"

namespace tour_test {
namespace {

std::mutex fault_mutex;
std::set<int> failing_writes;
int write_calls;

/* Counts each write of the catalogue once, at its start. */
int count_and_fail(const char *, const char *, size_t) {
  std::lock_guard<std::mutex> lock(fault_mutex);
  return failing_writes.count(++write_calls) > 0 ? ENOSPC : 0;
}

} // namespace

void fail_file_writes(std::set<int> failing) {
  std::lock_guard<std::mutex> lock(fault_mutex);
  tour_catalogue_calls() = tour_catalogue_real_calls();
  tour_catalogue_calls().begin = count_and_fail;
  failing_writes = std::move(failing);
  write_calls = 0;
}

int file_write_calls() {
  std::lock_guard<std::mutex> lock(fault_mutex);
  return write_calls;
}

} // namespace tour_test
