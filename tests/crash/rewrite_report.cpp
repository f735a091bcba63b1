// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include "crash/rewrite_report.h"

#include <dlfcn.h>
#include <glib.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace tour_test {
namespace {

int report_fd = -1;

/* A message: its tag, the payload's length in four bytes, the payload. */
constexpr size_t kHeader = 1 + sizeof(uint32_t);

} // namespace

void report_rewrites_to(int fd) { report_fd = fd; }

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

extern "C" gboolean g_file_set_contents(const gchar *filename,
                                        const gchar *contents, gssize length,
                                        GError **error) {
  using real_fn = gboolean (*)(const gchar *, const gchar *, gssize, GError **);
  static const real_fn real =
      reinterpret_cast<real_fn>(dlsym(RTLD_NEXT, "g_file_set_contents"));
  if (real == nullptr)
    abort();
  if (tour_test::report_fd >= 0)
    tour_test::send_report(
        tour_test::ReportTag::rewrite,
        std::string(contents, length < 0 ? strlen(contents) : (size_t)length));
  return real(filename, contents, length, error);
}
