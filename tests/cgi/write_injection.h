/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The delivery test program replaces write(): calls on one watched
 * descriptor are recorded and may be cut short, to show how the delivery
 * continues a partial write and which error ended it. All other calls go
 * straight to the kernel. */
#pragma once

#include <stddef.h>
#include <sys/types.h>

#include <vector>

namespace cgi_test {

struct WriteCall {
  const void *data;
  size_t count;   /* what the caller asked to write */
  ssize_t result; /* what write() returned */
  int error;      /* errno when result < 0 */
};

/* Watches fd. Call i writes at most chunks[i % chunks.size()] bytes (0
 * allowed); no chunks: no limit. */
void watch_writes(int fd, std::vector<size_t> chunks = {});
/* The calls on the watched descriptor so far. */
std::vector<WriteCall> watched_writes();
void stop_watching_writes();

} // namespace cgi_test
