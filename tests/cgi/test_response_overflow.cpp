// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* A response that does not fit its 4096-byte buffer is refused at the stage
 * where it stops fitting, and no byte outside the buffer is written. */
#include <gtest/gtest.h>

#include <syslog.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "expected_response.h"
#include "harness/log_capture.h"
#include "harness/sandbox.h"
#include "recordedtour/cgi.h"

namespace {

using ResponseOverflow = tour_test::SandboxTest;

using namespace cgi_test;

constexpr char GUARD = 0x5A;
constexpr size_t GUARD_SIZE = 256;

/* Lengths of the error response around a description of n bytes. */
const size_t START = body_start().size();
const size_t MESSAGE_WITHOUT_TEXT = error_message(9, "").size();
const size_t BODY_WITHOUT_TEXT = body(error_message(9, "")).size();

/* Description lengths that make the message end at position p of the
 * buffer, or make the body b bytes long. */
size_t message_ends_at(size_t p) { return p - START - MESSAGE_WITHOUT_TEXT; }
size_t body_of(size_t b) { return b - BODY_WITHOUT_TEXT; }

struct Outcome {
  gint32 result;
  std::vector<tour_test::LogLine> log;
};

/* Builds into a buffer followed by guard bytes, and again into a heap block
 * of exactly the buffer's size, where the sanitizer build sees any overrun. */
Outcome build_error(const std::string &description, std::string *response) {
  std::vector<char> guarded(RESPONSE_BUFFER_SIZE + GUARD_SIZE, GUARD);
  tour_test::clear_log();
  const gint32 result =
      tour_cgi_http_generate_general_error_message(guarded.data(), 9, description.c_str(), 1.0f);
  Outcome outcome{result, tour_test::log_lines()};
  for (size_t i = RESPONSE_BUFFER_SIZE; i < guarded.size(); i++)
    EXPECT_EQ(guarded[i], GUARD) << "byte " << i << " behind the buffer was written";
  if (result >= 0)
    *response = std::string(guarded.data(), (size_t)result);

  auto exact = std::make_unique<char[]>(RESPONSE_BUFFER_SIZE);
  EXPECT_EQ(tour_cgi_http_generate_general_error_message(exact.get(), 9, description.c_str(), 1.0f),
            result);
  return outcome;
}

TEST_F(ResponseOverflow, EachStageRefusesWhatDoesNotFitAtItsExactBoundary) {
  struct {
    const char *what;
    size_t description_length;
    const char *stage; /* nullptr: the response is built */
  } cases[] = {
      {"response and NUL fill the buffer", body_of(4030), nullptr},
      {"one byte to spare", body_of(4029), nullptr},
      {"response one byte over", body_of(4031), "Failed to generate header"},
      {"body and NUL fit, header does not", message_ends_at(4072), "Failed to generate header"},
      {"body end one byte short", message_ends_at(4073), "Failed to generate body end"},
      {"message and NUL fill the buffer", message_ends_at(4095), "Failed to generate body end"},
      {"message one byte over", message_ends_at(4096), "Failed to generate message"},
      {"message far over", 10000, "Failed to generate message"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string description(c.description_length, 'd');
    std::string response;
    const Outcome outcome = build_error(description, &response);
    if (c.stage == nullptr) {
      const std::string expected = cgi_test::response(body(error_message(9, description)));
      EXPECT_EQ(outcome.result, (gint32)expected.size());
      EXPECT_EQ(response, expected);
      EXPECT_TRUE(outcome.log.empty());
    } else {
      EXPECT_EQ(outcome.result, -100);
      EXPECT_EQ(outcome.log, (std::vector<tour_test::LogLine>{{LOG_ERR, c.stage}}));
    }
  }
}

/* Escaped text counts with the bytes it became, both for the fit and for
 * the Content-Length. */
TEST_F(ResponseOverflow, EscapedTextCountsWithItsWrittenBytes) {
  const size_t room = body_of(4030);
  std::string fills = "<&\x01" + std::string(room - 4 - 5, 'a'); /* 4 + 5 + 0 bytes */
  std::string response;
  Outcome outcome = build_error(fills, &response);
  EXPECT_EQ(outcome.result, 4095);
  EXPECT_NE(response.find("Content-Length: 4030\r\n"), std::string::npos);
  EXPECT_NE(response.find("<ErrorDescription>&lt;&amp;aaa"), std::string::npos);

  /* Fits unescaped, not once escaped. */
  outcome = build_error(std::string(room / 2, '<'), &response);
  EXPECT_EQ(outcome.result, -100);
  EXPECT_EQ(outcome.log, (std::vector<tour_test::LogLine>{{LOG_ERR, "Failed to generate message"}}));
}

TEST_F(ResponseOverflow, AListThatDoesNotFitStopsWithTheMessageStage) {
  char name[] = "A tour with a long enough name";
  char status[] = "stopped";
  std::vector<RecordingListEntry> records(40, RecordingListEntry{1, name, status, 1, 60});
  GPtrArray *entries = g_ptr_array_new();
  for (auto &r : records)
    g_ptr_array_add(entries, &r);
  std::vector<char> guarded(RESPONSE_BUFFER_SIZE + GUARD_SIZE, GUARD);
  EXPECT_EQ(tour_cgi_http_generate_list_success_message(guarded.data(), entries, 1.0f), -100);
  EXPECT_EQ(tour_test::log_lines(),
            (std::vector<tour_test::LogLine>{{LOG_ERR, "Failed to generate message"}}));
  for (size_t i = RESPONSE_BUFFER_SIZE; i < guarded.size(); i++)
    ASSERT_EQ(guarded[i], GUARD) << "byte " << i << " behind the buffer was written";
  g_ptr_array_free(entries, TRUE);
}

} // namespace
