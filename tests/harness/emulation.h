/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Tests of a cross build run under user-mode emulation (qemu-user). A test
 * that starts a program of the target itself (rather than forking) must start
 * it through the emulator, and a test that cannot work emulated skips itself
 * with its reason. The emulator comes from $TOUR_TEST_EMULATOR, which the test
 * suite sets for every test (empty in a native build). */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tour_test {

/* The emulator's command words; empty in a native build. */
std::vector<std::string> emulator_argv();
/* True when the test programs run under the emulator. */
bool under_emulation();
/* argv for starting target program `program` with `args`, through the
 * emulator when there is one. */
std::vector<std::string> target_argv(const std::string &program,
                                     const std::vector<std::string> &args = {});

} // namespace tour_test

/* Skips the running test under emulation, printing why. */
#define TOUR_SKIP_UNDER_EMULATION(reason)                                      \
  do {                                                                         \
    if (::tour_test::under_emulation())                                        \
      GTEST_SKIP() << "under user-mode emulation: " << (reason);               \
  } while (0)
