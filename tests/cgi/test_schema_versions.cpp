// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include <gtest/gtest.h>

#include <string.h>

#include "harness/log_capture.h"
#include "harness/sandbox.h"
#include "recordedtour/cgi.h"

namespace {

using SchemaVersions = tour_test::SandboxTest;

TEST_F(SchemaVersions, TableHoldsTheOneSupportedVersion) {
  EXPECT_EQ(schema_versions[0], 1.0f);
  EXPECT_STREQ(schema_deprecated[0], "false");
  EXPECT_EQ(tour_cgi_http_get_highest_schema_version(), 1.0f);
}

/* Only the leading integer of the text counts; it is parsed in 64 bits and
 * compared in its low 32. */
TEST_F(SchemaVersions, VerifyTakesTheLeadingIntegerOfTheText) {
  struct {
    const char *text;
    gint32 expected;
  } cases[] = {
      {nullptr, -70},
      {"", -70},
      {"0", -70},
      {"version", -70},
      {"1", 0},
      {"01", 0},
      {"+1", 0},
      {"1.0", 0},
      {"1.9", 0},
      {"1abc", 0},
      {"  1", 0},
      {"\t\n1", 0},
      {"2", -70},
      {"-1", -70},
      {"0.9", -70},
      {"4294967297", 0},             /* low 32 bits: 1 */
      {"99999999999999999999", -70}, /* saturates at INT64_MAX: low bits -1 */
      {"-99999999999999999999", -70}, /* INT64_MIN: low bits 0 */
      {"-4294967295", 0},            /* 0xFFFFFFFF00000001: low bits 1 */
      {"4294967296", -70},           /* low bits 0 */
  };
  for (const auto &c : cases) {
    float version = -5.0f;
    EXPECT_EQ(tour_cgi_http_verify_schema_version(c.text, &version), c.expected)
        << "text: " << (c.text ? c.text : "(null)");
    EXPECT_EQ(version, 1.0f) << "text: " << (c.text ? c.text : "(null)");
  }
  EXPECT_TRUE(tour_test::log_lines().empty());
}

TEST(SchemaVersionsDeathTest, NullVersionEndsTheProcess) {
  EXPECT_DEATH(tour_cgi_http_verify_schema_version("1", nullptr),
               "tour_cgi_http.*version != NULL");
}

} // namespace
