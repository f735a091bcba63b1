/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The test programs define syslog() themselves, so the library's messages are
 * recorded here (and echoed to stderr) instead of reaching the host's log. */
#pragma once

#include <string>
#include <vector>

namespace tour_test {

struct LogLine {
  int priority; /* LOG_ERR, LOG_WARNING, ... (facility bits removed) */
  std::string text;
  bool operator==(const LogLine &) const = default;
};

/* Every line logged since the last clear_log(), in order. */
std::vector<LogLine> log_lines();
void clear_log();
/* How many logged lines equal text at that priority. */
int log_count(int priority, const std::string &text);

} // namespace tour_test
