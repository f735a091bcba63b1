/* Fuzz target of the schema-version check: the whole input is a request's
 * version text (up to its first NUL byte). The result must be what the
 * leading integer says, worked out here without GLib: white space skipped,
 * an optional sign, decimal digits, saturated at the 64-bit limits, its low
 * 32 bits compared with the whole-number part of the supported version. The
 * supported version is handed back on every call, and nothing is logged. */
#include <stdint.h>

#include <string>

#include "harness/fuzz_support.h"
#include "recordedtour/cgi.h"

namespace {

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

gint64 leading_integer(const char *s) {
  while (is_space(*s))
    s++;
  const bool negative = *s == '-';
  if (*s == '-' || *s == '+')
    s++;
  guint64 magnitude = 0;
  bool saturated = false;
  for (; *s >= '0' && *s <= '9'; s++) {
    const guint64 digit = (guint64)(*s - '0');
    if (magnitude > (G_MAXUINT64 - digit) / 10)
      saturated = true;
    else
      magnitude = magnitude * 10 + digit;
  }
  if (negative)
    return saturated || magnitude > (guint64)G_MAXINT64 + 1 ? G_MININT64 : (gint64)(0 - magnitude);
  return saturated || magnitude > (guint64)G_MAXINT64 ? G_MAXINT64 : (gint64)magnitude;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  tour_fuzz::reset_log();

  float supported = -1.0f;
  const gint32 result = tour_cgi_http_verify_schema_version(text.c_str(), &supported);
  FUZZ_CHECK(supported == schema_versions[0]);
  FUZZ_CHECK(supported == tour_cgi_http_get_highest_schema_version());
  const gint32 asked = (gint32)(guint32)(guint64)leading_integer(text.c_str());
  const bool supported_version = asked != 0 && asked == (gint32)schema_versions[0];
  FUZZ_CHECK(result == (supported_version ? 0 : -70));

  supported = -1.0f;
  FUZZ_CHECK(tour_cgi_http_verify_schema_version(nullptr, &supported) == -70);
  FUZZ_CHECK(supported == schema_versions[0]);
  FUZZ_CHECK(tour_fuzz::logged_lines() == 0);
  return 0;
}
