// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include <gtest/gtest.h>

#include <float.h>
#include <limits.h>
#include <math.h>
#include <string.h>
#include <syslog.h>

#include <functional>
#include <string>
#include <vector>

#include "expected_response.h"
#include "harness/log_capture.h"
#include "harness/sandbox.h"
#include "recordedtour/cgi.h"
#include "xml_check.h"

namespace {

using ResponseBuilders = tour_test::SandboxTest;

using namespace cgi_test;

/* A list of tours that owns its records and strings. */
struct TourList {
  // The records point into these strings, so both vectors must live as long as the list is in use,
  // and no string may be changed after the constructor has run.
  std::vector<std::string> texts;
  std::vector<RecordingListEntry> records;
  GPtrArray *array = g_ptr_array_new();

  // Two strings are stored for each tour, name then status, and the record keeps raw pointers to
  // both. The array is filled last, once the records have settled at their final addresses.
  TourList(std::initializer_list<std::tuple<int, const char *, const char *, int, int>> tours) {
    // Room for two strings a tour is taken up front. If the vector grew during the loop, its
    // strings would move, and a short text held inside the string object itself would leave the
    // pointer already stored in a record dangling.
    texts.reserve(2 * tours.size());
    records.reserve(tours.size());
    for (const auto &[id, name, status, camera, delay] : tours) {
      texts.push_back(name);
      char *n = texts.back().data();
      texts.push_back(status);
      records.push_back({id, n, texts.back().data(), camera, delay});
    }
    // Bound by reference, since the array must hold the address of the record in the vector and
    // not that of a loop copy.
    for (auto &r : records)
      g_ptr_array_add(array, &r);
  }
  // The array was made without an element free function, so TRUE releases only the block of
  // pointers. The records and strings go afterwards with their vectors.
  ~TourList() { g_ptr_array_free(array, TRUE); }
};

// One call of a builder with the body it must give. The test puts the expected body through
// response() to get the whole text to compare.
struct BuilderCase {
  const char *name;
  std::function<gint32(char *)> build;
  std::string expected_body;
};

// Runs each builder on fixed input and compares the whole output, byte for byte, with text put
// together by the helpers of expected_response.h. The lambdas for lists hold references to the
// lists declared here, so those must come before the table and outlive it.
TEST_F(ResponseBuilders, WriteTheExactResponseWithAWellFormedBody) {
  TourList none({});
  TourList one({{4, "Parking lot", "stopped", 1, 60}});
  // The entry builder takes an id of -1 like any other and writes the Roof entry. Leaving such ids
  // out is the work of recordedtour_cgi_generate_list_response alone.
  TourList three({{0, "Entrance", "playing", 1, 60},
                  {7, "Loading bay", "recording", 2, 15},
                  {-1, "Roof", "stopped", 11, 0}});
  const BuilderCase cases[] = {
      {"general success", [](char *b) { return tour_cgi_http_generate_general_success_message(b, 1.0f); },
       body("<Success><GeneralSuccess/></Success>")},
      {"record success", [](char *b) { return tour_cgi_http_generate_record_success_message(b, 42, 1.0f); },
       body("<Success><RecordSuccess><RecordingId>42</RecordingId></RecordSuccess></Success>")},
      {"record success -1", [](char *b) { return tour_cgi_http_generate_record_success_message(b, -1, 1.0f); },
       body("<Success><RecordSuccess><RecordingId>-1</RecordingId></RecordSuccess></Success>")},
      {"record success INT_MIN",
       [](char *b) { return tour_cgi_http_generate_record_success_message(b, INT_MIN, 1.0f); },
       body("<Success><RecordSuccess><RecordingId>-2147483648</RecordingId></RecordSuccess></Success>")},
      {"empty list", [&](char *b) { return tour_cgi_http_generate_list_success_message(b, none.array, 1.0f); },
       body("<Success><ListSuccess></ListSuccess></Success>")},
      {"list of one", [&](char *b) { return tour_cgi_http_generate_list_success_message(b, one.array, 1.0f); },
       body("<Success><ListSuccess>" + list_entry(4, "Parking lot", "stopped", 1, 60) +
            "</ListSuccess></Success>")},
      {"list of three", [&](char *b) { return tour_cgi_http_generate_list_success_message(b, three.array, 1.0f); },
       body("<Success><ListSuccess>" + list_entry(0, "Entrance", "playing", 1, 60) +
            list_entry(7, "Loading bay", "recording", 2, 15) + list_entry(-1, "Roof", "stopped", 11, 0) +
            "</ListSuccess></Success>")},
      {"schema versions, envelope 2.0",
       [](char *b) { return tour_cgi_http_generate_gsv_success_message(b, 2.0f); },
       body("<Success><GetSchemaVersionsSuccess><SchemaVersion><VersionNumber>1.0</VersionNumber>"
            "<Deprecated>false</Deprecated></SchemaVersion></GetSchemaVersionsSuccess></Success>",
            "2.0")},
      {"general error", [](char *b) {
         return tour_cgi_http_generate_general_error_message(b, -70, "Unsupported schema version", 1.0f);
       },
       body(error_message(-70, "Unsupported schema version"))},
      {"general error INT_MIN, percent signs", [](char *b) {
         // The description holds conversion specifications, which must come out unchanged. Were it
         // used as a format string, %s and %d would read arguments that were not passed and %%
         // would shrink to one sign.
         return tour_cgi_http_generate_general_error_message(b, INT_MIN, "100% %s %d%%", 1.0f);
       },
       body(error_message(INT_MIN, "100% %s %d%%"))},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    char buf[RESPONSE_BUFFER_SIZE];
    // With the buffer filled, a NUL found after the text can only have been written by the
    // builder.
    memset(buf, 'x', sizeof buf);
    const gint32 length = c.build(buf);
    const std::string expected = response(c.expected_body);
    // Fatal on a mismatch, because the next two checks use the length as a size and as an index.
    ASSERT_EQ(length, (gint32)expected.size());
    EXPECT_EQ(std::string(buf, (size_t)length), expected);
    // The returned length leaves out the terminating NUL, which stands right behind the text.
    EXPECT_EQ(buf[length], '\0');
    std::string errors;
    // Checking the expected body is enough: the comparison above shows that the builder wrote
    // those same bytes.
    EXPECT_TRUE(well_formed(c.expected_body, &errors)) << errors;
  }
  EXPECT_TRUE(tour_test::log_lines().empty());
}

/* A version that is not finite has no text a client could read: the body
 * start refuses it with nothing but a NUL written, and every builder with
 * -100 and the body start's line, before anything else is built. */
TEST_F(ResponseBuilders, AVersionThatIsNotFiniteIsRefusedAtTheBodyStart) {
  TourList one({{4, "Parking lot", "stopped", 1, 60}});
  // Infinity is reached in several ways: by the macro, by converting a double beyond the range of
  // float (1e39 against about 3.4e38), and by float arithmetic that overflows. NaN is tried with
  // both signs.
  const struct {
    const char *name;
    float version;
  } versions[] = {{"inf", INFINITY},
                  {"-inf", -INFINITY},
                  {"nan", NAN},
                  {"-nan", -NAN},
                  {"1e39 as a float", (float)1e39},
                  {"the largest float doubled", FLT_MAX * 2.0f}};
  const struct {
    const char *name;
    std::function<gint32(char *, float)> build;
  } builders[] = {
      {"general success", [](char *b, float v) { return tour_cgi_http_generate_general_success_message(b, v); }},
      {"record success", [](char *b, float v) { return tour_cgi_http_generate_record_success_message(b, 3, v); }},
      {"list success", [&](char *b, float v) { return tour_cgi_http_generate_list_success_message(b, one.array, v); }},
      {"schema versions", [](char *b, float v) { return tour_cgi_http_generate_gsv_success_message(b, v); }},
      {"general error", [](char *b, float v) {
         return tour_cgi_http_generate_general_error_message(b, -70, "Unsupported schema version", v);
       }},
  };
  for (const auto &v : versions) {
    SCOPED_TRACE(v.name);
    char dst[RESPONSE_BUFFER_SIZE];
    memset(dst, 'x', sizeof dst);
    EXPECT_EQ(tour_cgi_http_generate_body_start(dst, v.version), -1);
    EXPECT_EQ(dst[0], '\0');
    // The rest of the buffer is compared as a sized string, since a comparison as C strings would
    // end at the NUL in the first byte.
    EXPECT_EQ(std::string(dst + 1, sizeof dst - 1), std::string(sizeof dst - 1, 'x'))
        << "written beyond the NUL";
    for (const auto &b : builders) {
      SCOPED_TRACE(b.name);
      // Emptied before each builder, as the check below compares the complete log and would also
      // see the lines of earlier rounds.
      tour_test::clear_log();
      char buf[RESPONSE_BUFFER_SIZE];
      memset(buf, 'x', sizeof buf);
      EXPECT_EQ(b.build(buf, v.version), -100);
      EXPECT_EQ(tour_test::log_lines(),
                (std::vector<tour_test::LogLine>{{LOG_ERR, "Failed to generate body start"}}));
      EXPECT_EQ(buf[0], '\0');
      // Takes the whole array and not just the text up to the first NUL, so that a version written
      // and then cut off by a NUL would still be found.
      const std::string held(buf, sizeof buf);
      EXPECT_EQ(held.find("inf"), std::string::npos);
      EXPECT_EQ(held.find("nan"), std::string::npos);
    }
  }
  /* The largest finite float is still written, all 39 digits of it. */
  char dst[RESPONSE_BUFFER_SIZE];
  const std::string largest = "340282346638528859811704183484516925440.0";
  EXPECT_EQ(tour_cgi_http_generate_body_start(dst, FLT_MAX), (gint32)body_start(largest).size());
  EXPECT_EQ(std::string(dst), body_start(largest));
}

/* The check itself must bite, or the cases above prove nothing. */
RecordedTourInfo info(gint32 id, const char *name, const char *status, gint32 camera,
                      gint32 delay) {
  RecordedTourInfo i;
  // Zeroed first, so that fields not set below have a known value.
  memset(&i, 0, sizeof i);
  i.id = id;
  // g_strlcpy cuts a text that is too long for its field and always ends it with a NUL. A test
  // that needs a field without one has to overwrite it afterwards.
  g_strlcpy(i.name, name, sizeof i.name);
  g_strlcpy(i.status, status, sizeof i.status);
  i.camera = camera;
  i.loopdelay = delay;
  return i;
}

/* The list from the records of fetch all is the list of their tours: the
 * same bytes as the builder of entries gives, without the records of slots
 * that hold none. */
TEST_F(ResponseBuilders, TheListFromFetchedRecordsIsTheListOfTheirTours) {
  // Two of the four records have the id -1, one in the middle and one at the end. The middle one
  // carries a name, a status and a camera, so the id alone must decide that it is skipped, and the
  // skip must not end the list.
  const RecordedTourInfo infos[] = {info(0, "Entrance", "playing", 1, 60),
                                    info(-1, "sentinel", "x", 9, 9),
                                    info(7, "Bay&Dock", "recording", 2, 15),
                                    info(-1, "", "", 0, 0)};
  TourList tours({{0, "Entrance", "playing", 1, 60}, {7, "Bay&Dock", "recording", 2, 15}});
  char by_records[RESPONSE_BUFFER_SIZE], by_entries[RESPONSE_BUFFER_SIZE];
  gint32 length = recordedtour_cgi_generate_list_response(by_records, infos, 4, 2.0f);
  // The lengths must agree before one of them is used to cut both buffers below.
  ASSERT_EQ(length, tour_cgi_http_generate_list_success_message(by_entries, tours.array, 2.0f));
  EXPECT_EQ(std::string(by_records, (size_t)length), std::string(by_entries, (size_t)length));
  EXPECT_NE(std::string(by_records).find("<NiceName>Bay&amp;Dock</NiceName>"), std::string::npos);

  TourList none({});
  // A null record pointer is accepted as long as the count is 0, and gives the same document as an
  // empty array of entries.
  length = recordedtour_cgi_generate_list_response(by_records, nullptr, 0, 1.0f);
  ASSERT_EQ(length, tour_cgi_http_generate_list_success_message(by_entries, none.array, 1.0f));
  EXPECT_EQ(std::string(by_records, (size_t)length), std::string(by_entries, (size_t)length));
  // A negative count is treated as 0 even with records at hand: the length is still that of the
  // empty list.
  EXPECT_EQ(recordedtour_cgi_generate_list_response(by_records, infos, -1, 1.0f), length);
  EXPECT_TRUE(tour_test::log_lines().empty());
}

TEST_F(ResponseBuilders, TheListFromRecordsReadsTheirTextsWithinTheirFields) {
  RecordedTourInfo full = info(3, "", "", 1, 60);
  // Overwrites the whole field, including the NUL that info() put there. The builder must stop at
  // the size of the field, as a plain strlen would read on into whatever follows it.
  memset(full.name, 'n', sizeof full.name); /* no NUL in either field */
  memset(full.status, 's', sizeof full.status);
  char buf[RESPONSE_BUFFER_SIZE];
  ASSERT_GT(recordedtour_cgi_generate_list_response(buf, &full, 1, 1.0f), 0);
  EXPECT_NE(std::string(buf).find("<NiceName>" + std::string(sizeof full.name, 'n') +
                                  "</NiceName><Status>" + std::string(sizeof full.status, 's') +
                                  "</Status>"),
            std::string::npos);
}

TEST_F(ResponseBuilders, AListFromRecordsThatDoesNotFitIsRefused) {
  // Escaping makes these texts grow, each & to the five bytes of &amp; and each < to the four of
  // &lt;, so that twelve entries exceed the response buffer.
  std::vector<RecordedTourInfo> many(12, info(1, "&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&", "<<<<<<<<<<<", 1, 1));
  char buf[RESPONSE_BUFFER_SIZE + 1];
  // A guard byte just behind the size the builder may use; it must still be there after the
  // refusal.
  buf[RESPONSE_BUFFER_SIZE] = 'z';
  EXPECT_EQ(recordedtour_cgi_generate_list_response(buf, many.data(), (gint32)many.size(), 1.0f),
            RECORDED_TOUR_ERROR_RESPONSE_TOO_LONG);
  EXPECT_EQ(buf[RESPONSE_BUFFER_SIZE], 'z');
  EXPECT_EQ(tour_test::log_count(LOG_ERR, "Failed to generate message"), 1);
  // Together with the count above, this shows that the refusal logs one line and nothing else.
  EXPECT_EQ(tour_test::log_lines().size(), 1u);
}

TEST_F(ResponseBuilders, XmllintRejectsABrokenBody) {
  std::string errors;
  // error_message() inserts its text as given, so each body here is really broken: by a bare <, by
  // a control character XML does not allow, and by a byte that is not UTF-8.
  EXPECT_FALSE(well_formed(body(error_message(1, "a < b")), &errors));
  EXPECT_FALSE(well_formed(body(error_message(1, "\x01")), &errors));
  EXPECT_FALSE(well_formed(body(error_message(1, "\xff")), &errors));
}

// EXPECT_DEATH runs each statement in a child process and matches the pattern against its stderr,
// so the checks that follow still run in this one.
TEST(ResponseBuildersDeathTest, NullArgumentsEndTheProcess) {
  char buf[RESPONSE_BUFFER_SIZE];
  EXPECT_DEATH(tour_cgi_http_generate_general_success_message(nullptr, 1.0f),
               "tour_cgi_http.*buf != NULL");
  EXPECT_DEATH(tour_cgi_http_generate_record_success_message(nullptr, 1, 1.0f), "buf != NULL");
  EXPECT_DEATH(tour_cgi_http_generate_gsv_success_message(nullptr, 1.0f), "buf != NULL");
  EXPECT_DEATH(tour_cgi_http_generate_list_success_message(buf, nullptr, 1.0f), "entries != NULL");
  EXPECT_DEATH(tour_cgi_http_generate_general_error_message(buf, 1, nullptr, 1.0f),
               "description != NULL");
  // A lambda, because the commas in the braced initializer would be taken as separators of macro
  // arguments inside EXPECT_DEATH. The array is not freed, as the builder is expected to end the
  // process.
  const auto list_with_null_name = [&buf] {
    RecordingListEntry entry = {1, nullptr, const_cast<char *>("stopped"), 1, 60};
    GPtrArray *entries = g_ptr_array_new();
    g_ptr_array_add(entries, &entry);
    tour_cgi_http_generate_list_success_message(buf, entries, 1.0f);
  };
  EXPECT_DEATH(list_with_null_name(), "entry->nice_name != NULL");
  RecordedTourInfo one = {};
  EXPECT_DEATH(recordedtour_cgi_generate_list_response(nullptr, &one, 1, 1.0f), "buf != NULL");
  // The count matters here: with 1 a null pointer is fatal, while 0 is allowed. The bars are
  // escaped because the pattern is a regular expression.
  EXPECT_DEATH(recordedtour_cgi_generate_list_response(buf, nullptr, 1, 1.0f),
               "count <= 0 \\|\\| infos != NULL");
}

} // namespace
