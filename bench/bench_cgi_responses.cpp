// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* The CGI's response builders, each side by side in one run with the same
 * bytes built the usual GLib way (a GString, g_markup_printf_escaped for
 * every tour, a formatted header) and with the floor: copying the finished
 * response into the buffer. After the runs a table gives the medians and
 * their ratios. */
#include <benchmark/benchmark.h>
#include <glib.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "recordedtour/cgi.h"

namespace {

// TOUR_CGI_NAMESPACE_HOST has to be a string literal, because the URI is joined by literal
// concatenation. The result must match the library's namespace byte for byte, or main stops before
// timing anything.
#define NAMESPACE_URI "http://" TOUR_CGI_NAMESPACE_HOST "/qelva/http_cgi/recordedtour1"
#define BODY_START_FORMAT                                                      \
  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><RecordedTourResponse xmlns=\"" NAMESPACE_URI \
  "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"" NAMESPACE_URI \
  "\" SchemaVersion=\"%.1f\">"

/* Ten tours, as the catalogue holds at most. */
struct Tours {
  // Each member points into the one before it: the records hold pointers to the names' characters,
  // and the array holds the addresses of the records. Growing or changing names or records after
  // construction could leave those pointers dangling.
  std::vector<std::string> names;
  std::vector<RecordingListEntry> records;
  GPtrArray *array = g_ptr_array_new();
  Tours() {
    static const char *statuses[] = {RECORDEDTOUR_STATUS_STOPPED, RECORDEDTOUR_STATUS_PLAYING,
                                     RECORDEDTOUR_STATUS_RECORDING};
    for (int i = 0; i < 10; i++)
      names.push_back("Tour number " + std::to_string(i) + " along the fence");
    // A loop of its own, since names must have stopped growing before data() is taken. For i = 5
    // the record has id 5, status recording (5 % 3 = 2), camera 2 (1 + 5 % 4) and loop delay 60.
    for (int i = 0; i < 10; i++)
      records.push_back({i, names[i].data(), const_cast<char *>(statuses[i % 3]), 1 + i % 4, 60});
    // Runs after the last push_back for the same reason: a reallocation of records would move the
    // entries. The array has no free function, so it only borrows them.
    for (auto &r : records)
      g_ptr_array_add(array, &r);
  }
} tours;

/* The usual GLib way: the body in a GString, then the header in front. */
gint32 glib_response(char *buf, GString *body) {
  // Content-Length counts the body without its terminating NUL.
  char *header = g_strdup_printf("HTTP/%s %s\r\nContent-Type: %s\r\nContent-Length: %i\r\n\r\n",
                                 "1.0", "200 OK", "text/xml", (int)body->len);
  const size_t header_length = strlen(header);
  // Stays the result when the response does not fit, in which case buf is left untouched.
  gint32 result = -100;
  // The extra byte is for the NUL that the second memcpy brings along from the GString. The
  // returned length leaves it out.
  if (header_length + body->len + 1 <= RESPONSE_BUFFER_SIZE) {
    memcpy(buf, header, header_length);
    memcpy(buf + header_length, body->str, body->len + 1);
    result = (gint32)(header_length + body->len);
  }
  g_free(header);
  // The body is consumed here whether it fitted or not, so callers must not use or free it
  // afterwards.
  g_string_free(body, TRUE);
  return result;
}

// 1024 is only a starting size. The ten-tour list has over 1600 bytes of entry tags alone, so its
// GString has to grow, and that cost is part of the GLib timing.
GString *glib_body_start(float version) {
  GString *body = g_string_sized_new(1024);
  g_string_append_printf(body, BODY_START_FORMAT, (double)version);
  return body;
}

gint32 glib_list(char *buf) {
  GString *body = glib_body_start(1.0f);
  g_string_append(body, "<Success><ListSuccess>");
  for (guint i = 0; i < tours.array->len; i++) {
    const auto *e = static_cast<const RecordingListEntry *>(tours.array->pdata[i]);
    // Only the arguments are escaped, not the tags in the format. Each tour costs a temporary
    // string that is copied into the body and freed.
    char *entry = g_markup_printf_escaped(
        "<RecordingInformation><RecordingId>%d</RecordingId><NiceName>%s</NiceName>"
        "<Status>%s</Status><Camera>%d</Camera><DefaultLoopDelay>%d</DefaultLoopDelay>"
        "</RecordingInformation>",
        e->recording_id, e->nice_name, e->status, e->camera, e->default_loop_delay);
    g_string_append(body, entry);
    g_free(entry);
  }
  g_string_append(body, "</ListSuccess></Success></RecordedTourResponse>");
  return glib_response(buf, body);
}

gint32 glib_general_success(char *buf) {
  GString *body = glib_body_start(1.0f);
  g_string_append(body, "<Success><GeneralSuccess/></Success></RecordedTourResponse>");
  return glib_response(buf, body);
}

gint32 glib_record_success(char *buf) {
  GString *body = glib_body_start(1.0f);
  g_string_append_printf(body,
                         "<Success><RecordSuccess><RecordingId>%d</RecordingId></RecordSuccess>"
                         "</Success></RecordedTourResponse>",
                         7);
  return glib_response(buf, body);
}

/* A message with one escaped formatting, in the envelope. */
gint32 glib_escaped_message(char *buf, const char *format, ...) {
  GString *body = glib_body_start(1.0f);
  va_list ap;
  va_start(ap, format);
  // Markup belongs in the format, where it stays as it is; text passed as an argument has its
  // special characters escaped.
  char *message = g_markup_vprintf_escaped(format, ap);
  va_end(ap);
  g_string_append(body, message);
  g_free(message);
  g_string_append(body, "</RecordedTourResponse>");
  return glib_response(buf, body);
}

// Writes just the first schema version, so the comparison in main holds only while the library's
// answer lists that one alone.
gint32 glib_gsv_success(char *buf) {
  return glib_escaped_message(
      buf,
      "<Success><GetSchemaVersionsSuccess><SchemaVersion><VersionNumber>%.1f</VersionNumber>"
      "<Deprecated>%s</Deprecated></SchemaVersion></GetSchemaVersionsSuccess></Success>",
      (double)schema_versions[0], schema_deprecated[0]);
}

gint32 glib_error(char *buf) {
  return glib_escaped_message(buf,
                              "<Error><GeneralError><ErrorCode>%d</ErrorCode><ErrorDescription>%s"
                              "</ErrorDescription></GeneralError></Error>",
                              -70, "Unsupported schema version");
}

// These wrappers give the library calls the Builder signature. Their fixed arguments (id 7, error
// -70 and its text, version 1.0) must stay equal to those in the glib_ counterparts.
gint32 lib_list(char *buf) { return tour_cgi_http_generate_list_success_message(buf, tours.array, 1.0f); }
gint32 lib_general_success(char *buf) { return tour_cgi_http_generate_general_success_message(buf, 1.0f); }
gint32 lib_record_success(char *buf) { return tour_cgi_http_generate_record_success_message(buf, 7, 1.0f); }
gint32 lib_gsv_success(char *buf) { return tour_cgi_http_generate_gsv_success_message(buf, 1.0f); }
gint32 lib_error(char *buf) {
  return tour_cgi_http_generate_general_error_message(buf, -70, "Unsupported schema version", 1.0f);
}

using Builder = gint32 (*)(char *);
struct Pair {
  const char *name;
  Builder library, glib;
};
const Pair pairs[] = {
    {"list_10_tours", lib_list, glib_list},
    {"general_success", lib_general_success, glib_general_success},
    {"record_success", lib_record_success, glib_record_success},
    {"schema_versions", lib_gsv_success, glib_gsv_success},
    {"general_error", lib_error, glib_error},
};

void run_builder(benchmark::State &state, Builder build) {
  char buf[RESPONSE_BUFFER_SIZE];
  for (auto _ : state) {
    benchmark::DoNotOptimize(build(buf));
    // Makes the compiler assume that memory is read here, so the writes of one iteration cannot be
    // dropped because the next overwrites them.
    benchmark::ClobberMemory();
  }
}

void run_floor(benchmark::State &state, std::string response) {
  char buf[RESPONSE_BUFFER_SIZE];
  for (auto _ : state) {
    // Lets the address of buf escape. Without that the compiler could see that nobody reads the
    // local buffer and remove the memcpy.
    benchmark::DoNotOptimize(buf);
    // The extra byte copies the string's NUL, so the floor moves as many bytes as the GLib way
    // leaves in the buffer.
    memcpy(buf, response.data(), response.size() + 1);
    benchmark::ClobberMemory();
  }
}

/* Keeps the median of every benchmark for the table at the end. */
class MedianReporter : public benchmark::ConsoleReporter {
public:
  // Keyed by the registered name, such as "list_10_tours/library", which main rebuilds to look the
  // medians up.
  std::map<std::string, double> medians;
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const auto &run : runs)
      if (run.aggregate_name == "median")
        medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

} // namespace

int main(int argc, char **argv) {
  for (const auto &p : pairs) {
    char a[RESPONSE_BUFFER_SIZE], b[RESPONSE_BUFFER_SIZE];
    const gint32 na = p.library(a), nb = p.glib(b);
    // The sign is tested first: two builders that both failed with -100 would otherwise count as
    // equal, and the cast would turn -100 into a huge length for memcmp.
    if (na <= 0 || na != nb || memcmp(a, b, (size_t)na) != 0) {
      fprintf(stderr, "%s: the two ways build different responses\n", p.name);
      return 1;
    }
    benchmark::RegisterBenchmark((std::string(p.name) + "/library").c_str(), run_builder, p.library);
    benchmark::RegisterBenchmark((std::string(p.name) + "/glib").c_str(), run_builder, p.glib);
    // The string is a copy of the checked response, needed because a is gone by the time the
    // benchmarks run.
    benchmark::RegisterBenchmark((std::string(p.name) + "/floor").c_str(), run_floor,
                                 std::string(a, (size_t)na));
  }
  std::vector<char *> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=9";
  std::string aggregates = "--benchmark_report_aggregates_only=true";
  // Inserted right after the program name, so that the same flags given on the command line are
  // parsed later and win. args keeps pointers into both strings, which must therefore outlive
  // Initialize.
  args.insert(args.begin() + 1, {repetitions.data(), aggregates.data()});
  int n = (int)args.size();
  benchmark::Initialize(&n, args.data());
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  printf("\n%-16s %12s %12s %12s %14s %14s\n", "response", "library ns", "glib ns", "floor ns",
         "glib/library", "library/floor");
  for (const auto &p : pairs) {
    const std::string base = p.name;
    // A pair has no median when a filter left it out or when it ran with a single repetition.
    if (!reporter.medians.count(base + "/library"))
      continue;
    // With medians of 500 ns for the library, 2000 for GLib and 50 for the floor, the row ends in
    // 4.00x and 10.00x: a higher first ratio and a lower second one favour the library.
    const double lib = reporter.medians[base + "/library"], glib = reporter.medians[base + "/glib"],
                 floor = reporter.medians[base + "/floor"];
    printf("%-16s %12.1f %12.1f %12.1f %13.2fx %13.2fx\n", p.name, lib, glib, floor, glib / lib,
           lib / floor);
  }
  benchmark::Shutdown();
  return 0;
}
