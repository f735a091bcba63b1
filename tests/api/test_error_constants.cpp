// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

// Each named result is the value that a real failure gives, so that callers
// and the reference can use the names.
#include <gtest/gtest.h>

#include <string>

#include "harness/log_capture.h"
#include "harness/sandbox.h"
#include "recordedtour/recordedtour.h"

namespace {

using ErrorConstants = tour_test::SandboxTest;

TEST_F(ErrorConstants, KeepTheirValues) {
  EXPECT_EQ(RECORDED_TOUR_OK, 0);
  EXPECT_EQ(RECORDED_TOUR_ERROR_FAILED, -1);
  EXPECT_EQ(RECORDED_TOUR_ERROR_OUT_OF_MEMORY, -40);
  EXPECT_EQ(RECORDED_TOUR_ERROR_UNSUPPORTED_SCHEMA_VERSION, -70);
  EXPECT_EQ(RECORDED_TOUR_ERROR_FILE_OPERATION, -100);
  EXPECT_EQ(RECORDED_TOUR_ERROR_RESPONSE_TOO_LONG, -100);
}

TEST_F(ErrorConstants, NameWhatTheFunctionsGive) {
  float version = 0;
  EXPECT_EQ(tour_cgi_http_verify_schema_version("1.0", &version), RECORDED_TOUR_OK);
  EXPECT_EQ(tour_cgi_http_verify_schema_version("2", &version),
            RECORDED_TOUR_ERROR_UNSUPPORTED_SCHEMA_VERSION);

  // A description that cannot fit the buffer.
  char buf[RESPONSE_BUFFER_SIZE];
  const std::string too_long(RESPONSE_BUFFER_SIZE, 'x');
  EXPECT_EQ(tour_cgi_http_generate_general_error_message(buf, 1, too_long.c_str(), 1.0f),
            RECORDED_TOUR_ERROR_RESPONSE_TOO_LONG);

  // No recording 7 and no catalogue in the fresh sandbox.
  void *map = nullptr;
  gint32 fd = 0, size = 0;
  EXPECT_EQ(get_mmap_of_existing_file(&map, &fd, &size, 7), RECORDED_TOUR_ERROR_FILE_OPERATION);
  RecordedTourInfo infos[CATALOGUE_SLOTS];
  EXPECT_EQ(tour_key_file_recorded_tour_fetch_all_recorded_tours(infos, CATALOGUE_SLOTS),
            RECORDED_TOUR_ERROR_FAILED);
  EXPECT_EQ(remove_recorded_tour_file(7), RECORDED_TOUR_ERROR_FAILED);
}

} // namespace
