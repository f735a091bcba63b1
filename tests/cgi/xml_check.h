/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Well-formedness as judged by xmllint (libxml2), a parser not of this
 * project. */
#pragma once

#include <string>

namespace cgi_test {

/* TRUE if xmllint parses document without a complaint; otherwise *errors
 * holds what it said. */
bool well_formed(const std::string &document, std::string *errors);

} // namespace cgi_test
