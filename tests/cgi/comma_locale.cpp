// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include "comma_locale.h"

#include <locale.h>
#include <stdio.h>

#include <glib.h>

#include "harness/emulation.h"

namespace cgi_test {

namespace {
/* German: decimal comma, and a point to group thousands. */
constexpr char LOCALE_NAME[] = "de_DE.UTF-8";
} // namespace

void CommaLocaleTest::SetUp() {
  SandboxTest::SetUp();
  g_setenv("LOCPATH", TOUR_COMMA_LOCALE_DIR, TRUE);
  const char *set = setlocale(LC_ALL, LOCALE_NAME);
  if (set == nullptr) {
    g_unsetenv("LOCPATH");
    if (tour_test::under_emulation())
      GTEST_SKIP() << "under user-mode emulation: the target's C library cannot load the "
                      "locale that the build machine's localedef generated into "
                   << TOUR_COMMA_LOCALE_DIR;
    FAIL() << "no locale " << LOCALE_NAME << " in " << TOUR_COMMA_LOCALE_DIR
           << ": the ctest fixture cgi.comma_locale generates it (and says why when it "
              "cannot); ctest runs it before these cases";
  }
  name = set;
  /* The test means something only if the locale really writes a comma. */
  char probe[16];
  snprintf(probe, sizeof probe, "%.1f", 1.5);
  ASSERT_STREQ(probe, "1,5");
}

void CommaLocaleTest::TearDown() {
  setlocale(LC_ALL, "C");
  g_unsetenv("LOCPATH");
  SandboxTest::TearDown();
}

} // namespace cgi_test
