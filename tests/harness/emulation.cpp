// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include "harness/emulation.h"

#include <glib.h>

namespace tour_test {

// Splits the emulator setting into command words and puts them in front of a target program's
// argv. An unset or blank setting gives no words, so the program is then started directly.
std::vector<std::string> emulator_argv() {
  std::vector<std::string> words;
  const char *emulator = g_getenv("TOUR_TEST_EMULATOR");
  if (emulator == nullptr)
    return words;
  char **split = g_strsplit_set(emulator, " \t", -1);
  // Adjacent separators yield empty strings, which would otherwise become arguments: "a  b" splits
  // into three pieces but gives two words.
  for (char **w = split; *w != nullptr; ++w)
    if (**w != '\0')
      words.emplace_back(*w);
  g_strfreev(split);
  return words;
}

bool under_emulation() { return !emulator_argv().empty(); }

std::vector<std::string> target_argv(const std::string &program,
                                     const std::vector<std::string> &args) {
  std::vector<std::string> argv = emulator_argv();
  argv.push_back(program);
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

} // namespace tour_test
