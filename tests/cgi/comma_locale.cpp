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
  const std::string dir = box.tmp_dir() + "/locales";
  g_mkdir_with_parents(dir.c_str(), 0755);
  /* localedef is a program of the build machine: under emulation too it runs
   * natively. --no-archive writes the locale's files into a directory of
   * its own, which LOCPATH can point at, never into the host's archive. */
  const std::string target = dir + "/" + LOCALE_NAME;
  const char *argv[] = {"localedef", "--no-archive", "-i", "de_DE", "-f", "UTF-8",
                        target.c_str(), nullptr};
  gchar *err = nullptr;
  gint status = 0;
  GError *error = nullptr;
  const gboolean ran =
      g_spawn_sync(nullptr, const_cast<gchar **>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                   nullptr, nullptr, &err, &status, &error);
  const std::string why = ran ? std::string(err != nullptr ? err : "")
                              : std::string("cannot run localedef: ") + error->message;
  g_free(err);
  if (error != nullptr)
    g_error_free(error);

  g_setenv("LOCPATH", dir.c_str(), TRUE);
  const char *set = setlocale(LC_ALL, LOCALE_NAME);
  if (set == nullptr) {
    g_unsetenv("LOCPATH");
    if (tour_test::under_emulation())
      GTEST_SKIP() << "under user-mode emulation: the target's C library cannot load the "
                      "locale that the build machine's localedef generated ("
                   << why << ")";
    FAIL() << "no locale " << LOCALE_NAME << " could be generated (the package locales holds "
           << "its sources; scripts/setup.sh installs it): " << why;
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
