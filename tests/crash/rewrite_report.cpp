// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include "crash/rewrite_report.h"

#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "catalogue/replace_file.h"

namespace tour_test {
namespace {

int report_fd = -1;

/* A message: its tag, the payload's length in four bytes, the payload. */
constexpr size_t kHeader = 1 + sizeof(uint32_t);

} // namespace

namespace {

/* Sends the whole new catalogue before the write does anything. */
int report_rewrite(const char *, const char *data, size_t length) {
  send_report(ReportTag::rewrite, std::string(data, length));
  return 0;
}

} // namespace

void report_rewrites_to(int fd) {
  report_fd = fd;
  tour_catalogue_calls().begin = fd >= 0 ? report_rewrite : tour_catalogue_real_calls().begin;
}

void send_report(ReportTag tag, const std::string &payload) {
  std::string message(kHeader + payload.size(), '\0');
  if (message.size() > PIPE_BUF)
    abort(); /* could be split: the test could not trust what it reads */
  message[0] = (char)tag;
  uint32_t length = (uint32_t)payload.size();
  memcpy(&message[1], &length, sizeof length);
  memcpy(&message[kHeader], payload.data(), payload.size());
  if (write(report_fd, message.data(), message.size()) != (ssize_t)message.size())
    abort();
}

bool parse_reports(const std::string &bytes, std::vector<Report> *reports) {
  size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < kHeader)
      return false;
    char tag = bytes[at];
    if (tag != (char)ReportTag::ready && tag != (char)ReportTag::op &&
        tag != (char)ReportTag::rewrite && tag != (char)ReportTag::done)
      return false;
    uint32_t length;
    memcpy(&length, &bytes[at + 1], sizeof length);
    if (bytes.size() - at - kHeader < length)
      return false;
    reports->push_back({(ReportTag)tag, bytes.substr(at + kHeader, length)});
    at += kHeader + length;
  }
  return true;
}

} // namespace tour_test

