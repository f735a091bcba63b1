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
using cgi_test::namespace_uri;

TEST_F(ResponsePieces, HeaderIs61CharactersAndTheDigitsOfTheLength) {
  const gint32 lengths[] = {0, -1, 7, 224, 4030, INT_MAX, INT_MIN};
  for (gint32 length : lengths) {
    char dst[RESPONSE_HEADER_SIZE];
    memset(dst, 'x', sizeof dst);
    const std::string expected = header(length);
    EXPECT_EQ(tour_cgi_http_generate_header(dst, length), (gint32)expected.size());
    EXPECT_EQ(std::string(dst), expected);
    EXPECT_EQ(expected.size(), 61 + std::to_string(length).size());
  }
  char dst[RESPONSE_HEADER_SIZE];
  EXPECT_EQ(tour_cgi_http_generate_header(dst, 0), 62);
  EXPECT_EQ(tour_cgi_http_generate_header(dst, -1), 63);
}

TEST_F(ResponsePieces, BodyStartNamesTheNamespaceTwiceAndTheVersion) {
  char dst[RESPONSE_BUFFER_SIZE];
  const gint32 n = tour_cgi_http_generate_body_start(dst, 1.0f);
  EXPECT_EQ(std::string(dst), body_start("1.0"));
  EXPECT_EQ(n, (gint32)(165 + 2 * namespace_uri().size()));

  struct {
    float version;
    const char *text;
  } versions[] = {{2.0f, "2.0"}, {1.25f, "1.2"}, {-3.0f, "-3.0"}, {12.96f, "13.0"}};
  for (const auto &v : versions) {
    const gint32 len = tour_cgi_http_generate_body_start(dst, v.version);
    EXPECT_EQ(std::string(dst), body_start(v.text));
    EXPECT_EQ(len, (gint32)body_start(v.text).size());
  }
}

TEST_F(ResponsePieces, BodyEndWritesTwentyFourBytesWhateverTheBufferHeld) {
  char dst[RESPONSE_BODY_END_SIZE + 8];
  memset(dst, '<', sizeof dst);
  EXPECT_EQ(tour_cgi_http_generate_body_end(dst), 23);
  EXPECT_EQ(std::string(dst, 24), std::string("</RecordedTourResponse>\0", 24));
  for (size_t i = RESPONSE_BODY_END_SIZE; i < sizeof dst; i++)
    EXPECT_EQ(dst[i], '<') << "byte " << i << " written";
  EXPECT_TRUE(tour_test::log_lines().empty());
}

TEST(ResponsePiecesDeathTest, NullDestinationEndsTheProcess) {
  EXPECT_DEATH(tour_cgi_http_generate_header(nullptr, 0), "tour_cgi_http.*dst != NULL");
  EXPECT_DEATH(tour_cgi_http_generate_body_start(nullptr, 1.0f), "dst != NULL");
  EXPECT_DEATH(tour_cgi_http_generate_body_end(nullptr), "dst != NULL");
}

} // namespace
