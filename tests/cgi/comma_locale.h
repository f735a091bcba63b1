/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* A fixture whose process runs under a locale with a decimal comma, as a CGI
 * does that calls setlocale(LC_ALL, "") on such a system. The locale is
 * generated with localedef once per run, by the ctest fixture
 * cgi.comma_locale (comma_locale.sh), into a directory of the build tree
 * and found through LOCPATH, so no locale of the host is needed or
 * touched. */
#pragma once

#include <string>

#include "harness/sandbox.h"

namespace cgi_test {

class CommaLocaleTest : public tour_test::SandboxTest {
protected:
  /* Switches the whole process to the locale; fails (or, under emulation,
   * skips with the reason) if it cannot. */
  void SetUp() override;
  /* Back to "C", and LOCPATH unset. */
  void TearDown() override;

  /* The locale's name, as setlocale gives it back. */
  std::string name;
};

} // namespace cgi_test
