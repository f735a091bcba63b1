/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* What the fuzz targets share: a check that aborts (so that libFuzzer and the
 * corpus replay both see a failure), a reader that takes fixed-size values
 * and texts from the input, and the count of lines the library logged (the
 * targets replace syslog, so nothing reaches a system log). */
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#define FUZZ_CHECK(cond)                                                       \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "check failed: %s (%s:%d)\n", #cond, __FILE__,           \
              __LINE__);                                                       \
      abort();                                                                 \
    }                                                                          \
  } while (0)

namespace tour_fuzz {

/* Lines logged through syslog since the last reset_log(), and the last one. */
int logged_lines();
const std::string &last_logged();
void reset_log();

/* What g_ascii_strtoll(text, NULL, 10) gives, worked out without GLib: white
 * space skipped, an optional sign, decimal digits (none: 0), saturated at the
 * 64-bit limits; what follows is ignored. The targets judge the library's
 * parses of outside text with it. */
inline int64_t leading_integer(const char *s) {
  while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
    s++;
  const bool negative = *s == '-';
  if (*s == '-' || *s == '+')
    s++;
  uint64_t magnitude = 0;
  bool saturated = false;
  for (; *s >= '0' && *s <= '9'; s++) {
    const uint64_t digit = (uint64_t)(*s - '0');
    if (magnitude > (UINT64_MAX - digit) / 10)
      saturated = true;
    else
      magnitude = magnitude * 10 + digit;
  }
  if (negative)
    return saturated || magnitude > (uint64_t)INT64_MAX + 1 ? INT64_MIN : (int64_t)(0 - magnitude);
  return saturated || magnitude > (uint64_t)INT64_MAX ? INT64_MAX : (int64_t)magnitude;
}

/* The low 32 bits of a 64-bit number, as a signed 32-bit number. */
inline int32_t low_32_bits(int64_t value) { return (int32_t)(uint32_t)(uint64_t)value; }

/* Consumes the input from the front; past its end every value reads as 0. */
struct Input {
  const uint8_t *p, *end;

  size_t left() const { return (size_t)(end - p); }
  template <class T> T take() {
    T value{};
    const size_t n = left() < sizeof value ? left() : sizeof value;
    memcpy(&value, p, n);
    p += n;
    return value;
  }
  /* Up to n bytes as text (NUL bytes included). */
  std::string bytes(size_t n) {
    if (n > left())
      n = left();
    std::string out(reinterpret_cast<const char *>(p), n);
    p += n;
    return out;
  }
  /* The rest as texts separated by NUL bytes. */
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    while (p < end) {
      const uint8_t *nul = static_cast<const uint8_t *>(memchr(p, 0, left()));
      const uint8_t *stop = nul ? nul : end;
      out.emplace_back(reinterpret_cast<const char *>(p), (size_t)(stop - p));
      p = nul ? nul + 1 : end;
    }
    return out;
  }
};

} // namespace tour_fuzz
