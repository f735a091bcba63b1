// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* Fuzz target of the schema-version check: the whole input is a request's
 * version text (up to its first NUL byte). The result must be what the text's
 * leading integer (worked out without GLib) says: its low 32 bits compared
 * with the whole-number part of the supported version. The supported version
 * is handed back on every call, and nothing is logged. */
#include <stdint.h>

#include <string>

#include "harness/fuzz_support.h"
#include "recordedtour/cgi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  tour_fuzz::reset_log();

  float supported = -1.0f;
  const gint32 result = tour_cgi_http_verify_schema_version(text.c_str(), &supported);
  FUZZ_CHECK(supported == schema_versions[0]);
  FUZZ_CHECK(supported == tour_cgi_http_get_highest_schema_version());
  const gint32 asked = tour_fuzz::low_32_bits(tour_fuzz::leading_integer(text.c_str()));
  const bool supported_version = asked != 0 && asked == (gint32)schema_versions[0];
  FUZZ_CHECK(result == (supported_version ? 0 : -70));

  supported = -1.0f;
  FUZZ_CHECK(tour_cgi_http_verify_schema_version(nullptr, &supported) == -70);
  FUZZ_CHECK(supported == schema_versions[0]);
  FUZZ_CHECK(tour_fuzz::logged_lines() == 0);
  return 0;
}
