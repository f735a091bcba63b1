// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* The documents and the version check under a locale with a decimal comma:
 * the bytes are those of the C locale, and the process's locale stays as
 * the caller set it, also for its other threads. */
#include <gtest/gtest.h>

#include <float.h>
#include <locale.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "comma_locale.h"
#include "expected_response.h"
#include "harness/log_capture.h"
#include "recordedtour/cgi.h"

namespace {

using cgi_test::body_start;
using NumbersInACommaLocale = cgi_test::CommaLocaleTest;

/* What fn writes into a response buffer, with its result in front. */
std::string built(const std::function<gint32(char *)> &fn) {
  char buf[RESPONSE_BUFFER_SIZE];
  memset(buf, 'x', sizeof buf);
  const gint32 n = fn(buf);
  return std::to_string(n) + ":" + std::string(buf, n > 0 ? (size_t)n : strlen(buf));
}

struct Piece {
  const char *name;
  std::function<gint32(char *)> build;
};

std::vector<Piece> pieces() {
  return {
      {"body start 1.0", [](char *b) { return tour_cgi_http_generate_body_start(b, 1.0f); }},
      {"body start 1.25", [](char *b) { return tour_cgi_http_generate_body_start(b, 1.25f); }},
      {"body start 12.96", [](char *b) { return tour_cgi_http_generate_body_start(b, 12.96f); }},
      {"body start -0.0", [](char *b) { return tour_cgi_http_generate_body_start(b, -0.0f); }},
      {"body start 1e-30", [](char *b) { return tour_cgi_http_generate_body_start(b, 1e-30f); }},
      {"body start, largest float",
       [](char *b) { return tour_cgi_http_generate_body_start(b, FLT_MAX); }},
      {"header 1234567", [](char *b) { return tour_cgi_http_generate_header(b, 1234567); }},
      {"general success 2.5",
       [](char *b) { return tour_cgi_http_generate_general_success_message(b, 2.5f); }},
      {"record success 1000000",
       [](char *b) { return tour_cgi_http_generate_record_success_message(b, 1000000, 1.0f); }},
      {"schema versions, envelope 1.5",
       [](char *b) { return tour_cgi_http_generate_gsv_success_message(b, 1.5f); }},
      {"general error -70", [](char *b) {
         return tour_cgi_http_generate_general_error_message(b, -70, "1,5 and 1.5", 1.0f);
       }},
      {"list", [](char *b) {
         static char name[] = "Hall 1,5", status[] = "stopped";
         RecordingListEntry entry = {12345, name, status, 11, 100000};
         GPtrArray *entries = g_ptr_array_new();
         g_ptr_array_add(entries, &entry);
         const gint32 n = tour_cgi_http_generate_list_success_message(b, entries, 1.0f);
         g_ptr_array_free(entries, TRUE);
         return n;
       }},
  };
}

TEST_F(NumbersInACommaLocale, ResponsesHoldTheBytesOfTheCLocale) {
  std::vector<std::string> in_c;
  setlocale(LC_ALL, "C");
  for (const auto &p : pieces())
    in_c.push_back(built(p.build));
  ASSERT_NE(setlocale(LC_ALL, name.c_str()), nullptr);

  const auto list = pieces();
  for (size_t i = 0; i < list.size(); i++) {
    SCOPED_TRACE(list[i].name);
    EXPECT_EQ(built(list[i].build), in_c[i]);
  }
  /* And those bytes are the documented ones, with a point. */
  char dst[RESPONSE_BUFFER_SIZE];
  tour_cgi_http_generate_body_start(dst, 1.25f);
  EXPECT_EQ(std::string(dst), body_start("1.2"));
  EXPECT_NE(in_c[9].find("<VersionNumber>1.0</VersionNumber>"), std::string::npos);
  EXPECT_NE(in_c[9].find("SchemaVersion=\"1.5\""), std::string::npos);
  EXPECT_TRUE(tour_test::log_lines().empty());
}

/* The requested version is read by its leading integer, which a comma does
 * not change: "1,0" is 1 here as in C, and "1.5" is 1 too. */
TEST_F(NumbersInACommaLocale, VerifyReadsTheRequestedVersionAsInC) {
  const struct {
    const char *text;
    gint32 expected;
  } cases[] = {{"1", 0},      {"1.0", 0},  {"1,0", 0},   {"1,9", 0},    {"1.5", 0},
               {" +1,0", 0},  {"0,9", -70}, {"2,0", -70}, {",1", -70},   {"1.000,0", 0},
               {"1.000", 0},  {"-1,0", -70}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    float version = -5.0f;
    EXPECT_EQ(tour_cgi_http_verify_schema_version(c.text, &version), c.expected);
    EXPECT_EQ(version, 1.0f);
  }
  EXPECT_STREQ(setlocale(LC_ALL, nullptr), name.c_str());
}

/* Building never switches the process's locale, not for a moment: another
 * thread formatting numbers all the while sees the comma every time. */
TEST_F(NumbersInACommaLocale, OtherThreadsKeepTheLocaleWhileResponsesAreBuilt) {
  std::atomic<bool> done{false};
  std::atomic<int> points{0}, checks{0};
  std::thread watcher([&] {
    char text[16];
    while (!done.load() || checks.load() == 0) {
      snprintf(text, sizeof text, "%.1f", 2.5);
      if (strcmp(text, "2,5") != 0)
        points++;
      checks++;
    }
  });
  char buf[RESPONSE_BUFFER_SIZE];
  for (int i = 0; i < 20000; i++)
    ASSERT_GT(tour_cgi_http_generate_gsv_success_message(buf, 1.0f + (float)(i % 10) / 10), 0);
  done = true;
  watcher.join();
  EXPECT_EQ(points.load(), 0) << "of " << checks.load() << " numbers formatted meanwhile";
  EXPECT_STREQ(setlocale(LC_ALL, nullptr), name.c_str());
  EXPECT_STREQ(localeconv()->decimal_point, ",");
}

} // namespace
