/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The table of small catalogues in slot_cases.txt (its format is described
 * at the top of that file), read into cases, and the text forms in which the
 * table writes what the library reports. */
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "recordedtour/catalogue.h"

namespace tour_test {

struct SlotCase {
  int line = 0;
  std::string name;
  std::string states;   /* ten letters, or the name of a result */
  std::string details;  /* "-" or SLOT=PRESENT/SET/READABLE ... */
  std::string findings; /* "-" or the findings separated by "; " */
  bool has_file = true; /* false for "none" */
  std::string file;     /* the catalogue's bytes */
  std::string problem;  /* why the row does not parse; empty when it does */
};

/* A case shows as its line and name in the test's output. */
inline void PrintTo(const SlotCase &c, std::ostream *os) {
  *os << "line " << c.line << ": " << c.name;
}

/* The cases of the file. Read before the tests run, so a row that does not
 * parse is a case with a problem (and a file that cannot be read one such
 * case) for the test to report. */
std::vector<SlotCase> load_slot_cases(const std::string &path);

/* Decodes the escapes \n \t \r \\ \xHH; another escape sets *problem. */
std::string unescape_case_text(const std::string &text, std::string *problem);
/* The canonical escape of a finding's text. */
std::string escape_case_text(const std::string &text);

/* The letter of a slot state: F, U, H or M. */
char slot_state_letter(gint32 state);
/* The masks of a slot as DETAILS writes them: PRESENT/SET/READABLE. */
std::string slot_masks_text(const RecordedTourSlot &slot);
/* A finding as FINDINGS writes it. */
std::string finding_text(const RecordedTourFinding &finding);

} // namespace tour_test
