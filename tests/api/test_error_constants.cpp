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

// Pins the numeric result codes, then the text of each, then provokes failures through public
// calls and compares what comes back with the names. The three tests do not depend on each other.
// Inside the last one the order matters: calls that need a missing catalogue come before the one
// that generates it, and the later steps fill that catalogue until no slot is left.
TEST_F(ErrorConstants, KeepTheirValues) {
  EXPECT_EQ(RECORDED_TOUR_OK, 0);
  EXPECT_EQ(RECORDED_TOUR_ERROR_FAILED, -1);
  EXPECT_EQ(RECORDED_TOUR_ERROR_OUT_OF_MEMORY, -40);
  EXPECT_EQ(RECORDED_TOUR_ERROR_UNSUPPORTED_SCHEMA_VERSION, -70);
  EXPECT_EQ(RECORDED_TOUR_ERROR_FILE_OPERATION, -100);
  // Shares -100 with FILE_OPERATION, so a caller can tell the two apart only by the function it
  // called.
  EXPECT_EQ(RECORDED_TOUR_ERROR_RESPONSE_TOO_LONG, -100);
  EXPECT_EQ(RECORDED_TOUR_ERROR_NO_FREE_SLOT, -2);
  EXPECT_EQ(RECORDED_TOUR_ERROR_ID_TAKEN, -3);
  EXPECT_EQ(RECORDED_TOUR_ERROR_NO_FREE_ID, -4);
  EXPECT_EQ(RECORDED_TOUR_ERROR_INVALID_VALUE, -5);
  EXPECT_EQ(RECORDED_TOUR_ERROR_NOT_LOADED, -6);
  EXPECT_EQ(RECORDED_TOUR_ERROR_WRITE_FAILED, -7);
  EXPECT_EQ(RECORDED_TOUR_ERROR_LOCK_FAILED, -8);
  EXPECT_EQ(RECORDED_TOUR_ERROR_HOLDS_TOURS, -9);
}

/* Each value the library gives has a text of its own. */
TEST_F(ErrorConstants, EachHasATextOfItsOwn) {
  // RESPONSE_TOO_LONG has no row, because it equals FILE_OPERATION and the one text names both
  // cases.
  const struct {
    int result;
    const char *text;
  } texts[] = {
      {RECORDED_TOUR_OK, "success"},
      {RECORDED_TOUR_ERROR_FAILED, "failed"},
      {RECORDED_TOUR_ERROR_NO_FREE_SLOT, "no free slot"},
      {RECORDED_TOUR_ERROR_ID_TAKEN, "recording id in use"},
      {RECORDED_TOUR_ERROR_NO_FREE_ID, "no free recording id"},
      {RECORDED_TOUR_ERROR_INVALID_VALUE, "invalid value"},
      {RECORDED_TOUR_ERROR_NOT_LOADED, "catalogue does not load"},
      {RECORDED_TOUR_ERROR_WRITE_FAILED, "catalogue could not be written"},
      {RECORDED_TOUR_ERROR_LOCK_FAILED, "catalogue lock could not be taken"},
      {RECORDED_TOUR_ERROR_HOLDS_TOURS, "catalogue holds tours"},
      {RECORDED_TOUR_ERROR_OUT_OF_MEMORY, "out of memory"},
      {RECORDED_TOUR_ERROR_UNSUPPORTED_SCHEMA_VERSION, "unsupported schema version"},
      {RECORDED_TOUR_ERROR_FILE_OPERATION, "recording file operation failed, or response too long"},
  };
  for (const auto &t : texts)
    EXPECT_STREQ(recordedtour_result_text(t.result), t.text) << t.result;
  // Neighbours of the defined values: 1 above OK, -10 just below HOLDS_TOURS, -39 and -41 around
  // -40, -99 and -101 around -100, then both ends of gint32. A lookup by range instead of by exact
  // value would fail here.
  for (int other : {1, -10, -39, -41, -99, -101, G_MININT32, G_MAXINT32})
    EXPECT_STREQ(recordedtour_result_text(other), "unknown result") << other;
}

TEST_F(ErrorConstants, NameWhatTheFunctionsGive) {
  float version = 0;
  EXPECT_EQ(tour_cgi_http_verify_schema_version("1.0", &version), RECORDED_TOUR_OK);
  EXPECT_EQ(tour_cgi_http_verify_schema_version("2", &version),
            RECORDED_TOUR_ERROR_UNSUPPORTED_SCHEMA_VERSION);

  // A description that cannot fit the buffer.
  char buf[RESPONSE_BUFFER_SIZE];
  // With its terminating NUL the text is one byte over the buffer, even before anything is put
  // around it.
  const std::string too_long(RESPONSE_BUFFER_SIZE, 'x');
  EXPECT_EQ(tour_cgi_http_generate_general_error_message(buf, 1, too_long.c_str(), 1.0f),
            RECORDED_TOUR_ERROR_RESPONSE_TOO_LONG);

  // No recording 7 and no catalogue in the fresh sandbox.
  void *map = nullptr;
  gint32 fd = 0, size = 0;
  EXPECT_EQ(get_mmap_of_existing_file(&map, &fd, &size, 7), RECORDED_TOUR_ERROR_FILE_OPERATION);
  RecordedTourInfo infos[CATALOGUE_SLOTS];
  // This call gives the general FAILED for an absent catalogue, where read_slots below gives
  // NOT_LOADED for the same state.
  EXPECT_EQ(tour_key_file_recorded_tour_fetch_all_recorded_tours(infos, CATALOGUE_SLOTS),
            RECORDED_TOUR_ERROR_FAILED);
  EXPECT_EQ(remove_recorded_tour_file(7), RECORDED_TOUR_ERROR_FAILED);

  // The causes that the functions of 1.1 tell apart.
  EXPECT_EQ(recordedtour_catalogue_read_slots(nullptr, 0), RECORDED_TOUR_ERROR_NOT_LOADED);
  // The id is judged before the catalogue is: none exists yet, still the result is not NOT_LOADED.
  EXPECT_EQ(recordedtour_catalogue_create_tour(-2, "A", "stopped", 1, 60, nullptr, nullptr),
            RECORDED_TOUR_ERROR_INVALID_VALUE);
  ASSERT_EQ(recordedtour_catalogue_generate(0), RECORDED_TOUR_OK);
  ASSERT_EQ(recordedtour_catalogue_create_tour(3, "A", "stopped", 1, 60, nullptr, nullptr),
            RECORDED_TOUR_OK);
  EXPECT_EQ(recordedtour_catalogue_create_tour(3, "B", "stopped", 1, 60, nullptr, nullptr),
            RECORDED_TOUR_ERROR_ID_TAKEN);
  // The same call succeeded above; the tour stored since then makes it refuse.
  EXPECT_EQ(recordedtour_catalogue_generate(0), RECORDED_TOUR_ERROR_HOLDS_TOURS);
  // Starts at 1 because tour 3 holds a slot already, while the refused "B" took none. The nine
  // creations get the ids 0 to 2 and 4 to 9.
  for (int i = 1; i < CATALOGUE_SLOTS; i++)
    ASSERT_EQ(recordedtour_catalogue_create_tour(RECORDEDTOUR_ANY_ID, "C", "stopped", 1, 60,
                                                 nullptr, nullptr),
              RECORDED_TOUR_OK);
  // Ids 0 to 9 are all taken too, but the slot is looked for first, so the result is not
  // NO_FREE_ID.
  EXPECT_EQ(recordedtour_catalogue_create_tour(RECORDEDTOUR_ANY_ID, "D", "stopped", 1, 60,
                                               nullptr, nullptr),
            RECORDED_TOUR_ERROR_NO_FREE_SLOT);
}

} // namespace
