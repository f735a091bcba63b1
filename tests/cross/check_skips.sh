#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# The skip mechanism itself: in a (stand-in) emulated cross build for the
# device's own platform libraries, each test whose need cannot be met is
# registered, reported by ctest as Skipped, prints its reason, and carries
# its needs:<need> labels; the emulator reaches the tests' environment;
# scripts/ctest-skips.sh lists every reason, also one that a script printed
# among other output.
#   check_skips.sh SOURCE_DIR
set -euo pipefail
src=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/tour-skips-XXXXXX")
trap 'rm -rf "$work"' EXIT
cmake -S "$src/tests/cross/skip_selftest" -B "$work" \
  -DCMAKE_TOOLCHAIN_FILE="$src/tests/cross/skip_selftest/toolchain.cmake" \
  -DTOUR_CAPABILITIES="$src/tests/capabilities.cmake" >"$work/configure.log"
ctest --test-dir "$work" >"$work/console.log" 2>&1 || { cat "$work/console.log"; exit 1; }
status=0
for t in needs_two needs_tsan needs_lsan needs_install needs_sim needs_sim_program skips_a_case; do
  grep -Eq "Test +#[0-9]+: $t \.+\*\*\*Skipped" "$work/console.log" \
    || { echo "$t was not skipped"; status=1; }
done
grep -Eq "sees_emulator \.+ +Passed" "$work/console.log" || { echo "the emulator did not reach the test"; status=1; }
"$src/scripts/ctest-skips.sh" "$work" "$work/console.log" >"$work/skips.log"
for want in "needs_two: cross build for armv7l: needs programs of the build machine's own architecture; valgrind runs programs of the build machine only" \
            "needs_tsan: GCC has no ThreadSanitizer" \
            "needs_lsan: LeakSanitizer stops the program's threads with ptrace" \
            "needs_install: a package built for armv7l cannot be installed" \
            "needs_sim: a build for the device's own platform libraries (TOUR_PLATFORM=system)" \
            "needs_sim_program: a build for the device's own platform libraries" \
            "skips_a_case: a case: its reason"; do
  grep -qF "  $want" "$work/skips.log" || { echo "no reason '$want' in:"; cat "$work/skips.log"; status=1; }
done
[ "$(ctest --test-dir "$work" -N -L needs:valgrind | sed -n 's/^Total Tests: //p')" = 1 ] \
  || { echo "label needs:valgrind is not on exactly one test"; status=1; }
[ "$(ctest --test-dir "$work" -N -L needs:sim-platform | sed -n 's/^Total Tests: //p')" = 2 ] \
  || { echo "label needs:sim-platform is not on exactly two tests"; status=1; }
grep -qF "Skipped test needs_tsan: " "$work/configure.log" || { echo "configure did not report the skip"; status=1; }
[ "$status" -eq 0 ] && echo "skips registered, reported and explained"
exit "$status"
