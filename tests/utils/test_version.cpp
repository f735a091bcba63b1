// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* The run-time version is the build's project version. */
#include <gtest/gtest.h>

#include <string>

#include "recordedtour/version.h"

namespace {

TEST(RunTimeVersion, IsTheProjectVersionOfTheBuild) {
  unsigned int major = 99, minor = 99, micro = 99;
  const char *text = recordedtour_version(&major, &minor, &micro);
  EXPECT_STREQ(text, TOUR_PROJECT_VERSION);
  EXPECT_EQ(std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(micro),
            TOUR_PROJECT_VERSION);
  EXPECT_EQ(recordedtour_version(nullptr, nullptr, nullptr), text) << "a constant of the library";
}

} // namespace
