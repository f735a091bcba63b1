// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include <gtest/gtest.h>

#include <limits.h>
#include <string.h>

#include <string>

#include "expected_response.h"
#include "harness/log_capture.h"
#include "harness/sandbox.h"
#include "recordedtour/cgi.h"

namespace {

using ResponsePieces = tour_test::SandboxTest;

using cgi_test::body_start;
using cgi_test::header;

/* Each piece's exact bytes, written out in expected_response.h, and its
 * result, the length of those bytes without their NUL. */
TEST_F(ResponsePieces, HeaderIsTheFixedLinesAndTheDigitsOfTheLength) {
  // Zero, negative lengths and both ends of the gint32 range go through the same call. INT_MIN
  // gives the longest number, -2147483648 with 11 characters, so it tries the room in
  // RESPONSE_HEADER_SIZE hardest.
  const gint32 lengths[] = {0, -1, 7, 224, 4030, INT_MAX, INT_MIN};
  for (gint32 length : lengths) {
    SCOPED_TRACE(length);
    char dst[RESPONSE_HEADER_SIZE];
    // Without this fill, a zero byte already on the stack could stand in for a NUL that the call
    // must write itself.
    memset(dst, 'x', sizeof dst);
    const std::string expected = header(length);
    EXPECT_EQ(tour_cgi_http_generate_header(dst, length), (gint32)expected.size());
    EXPECT_EQ(std::string(dst), expected);
  }
}

TEST_F(ResponsePieces, BodyStartNamesTheNamespaceTwiceAndTheVersion) {
  char dst[RESPONSE_BUFFER_SIZE];
  // The text has one decimal: 1.25 is exact in binary, so the tie goes to the even digit, 1.2,
  // while 12.96 carries over to 13.0.
  struct {
    float version;
    const char *text;
  } versions[] = {{1.0f, "1.0"}, {2.0f, "2.0"}, {1.25f, "1.2"}, {-3.0f, "-3.0"},
                  {12.96f, "13.0"}};
  for (const auto &v : versions) {
    SCOPED_TRACE(v.text);
    memset(dst, 'x', sizeof dst);
    const std::string expected = body_start(v.text);
    const gint32 len = tour_cgi_http_generate_body_start(dst, v.version);
    EXPECT_EQ(std::string(dst), expected);
    EXPECT_EQ(len, (gint32)expected.size());
  }
}

TEST_F(ResponsePieces, BodyEndWritesTheClosingTagAndNothingPastItsRoom) {
  const std::string expected = "</RecordedTourResponse>";
  // The tag's 23 characters and its NUL need 24 bytes; the assertion stops the test before the
  // call if the room is smaller.
  ASSERT_LE(expected.size() + 1, size_t{RESPONSE_BODY_END_SIZE}) << "the documented room";
  char dst[RESPONSE_BODY_END_SIZE + 8];
  memset(dst, '<', sizeof dst);
  EXPECT_EQ(tour_cgi_http_generate_body_end(dst), (gint32)expected.size());
  // The explicit length brings the NUL into the comparison.
  EXPECT_EQ(std::string(dst, expected.size() + 1), expected + '\0');
  for (size_t i = RESPONSE_BODY_END_SIZE; i < sizeof dst; i++)
    EXPECT_EQ(dst[i], '<') << "byte " << i << " written";
  EXPECT_TRUE(tour_test::log_lines().empty());
}

// EXPECT_DEATH runs each call in a child process and matches the pattern against its stderr.
TEST(ResponsePiecesDeathTest, NullDestinationEndsTheProcess) {
  EXPECT_DEATH(tour_cgi_http_generate_header(nullptr, 0), "tour_cgi_http.*dst != NULL");
  EXPECT_DEATH(tour_cgi_http_generate_body_start(nullptr, 1.0f), "dst != NULL");
  EXPECT_DEATH(tour_cgi_http_generate_body_end(nullptr), "dst != NULL");
}

} // namespace
