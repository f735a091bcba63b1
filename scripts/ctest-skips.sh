#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Lists the tests that a ctest run skipped, each with the reason it printed.
#   ctest-skips.sh BUILD_DIR CTEST_CONSOLE_LOG
# CTEST_CONSOLE_LOG is what ctest printed (it marks skipped tests
# "***Skipped"); the reasons come from the run's Testing/Temporary/LastTest.log:
# a test's "SKIPPED: <reason>" lines, or else the first lines it printed.
set -euo pipefail
build=$1 console=$2
log=$build/Testing/Temporary/LastTest.log

mapfile -t skipped < <(sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) .*\*\*\*Skipped.*/\1/p' "$console" | sort)
if [ ${#skipped[@]} -eq 0 ]; then
  echo "skipped tests: none"
  exit 0
fi
echo "skipped tests: ${#skipped[@]}"
for name in "${skipped[@]}"; do
  # The test's output, without the test framework's own lines.
  reason=$(awk -v name="$name" '
    $0 ~ "^[0-9]+/[0-9]+ Testing: " && $3 == name { inside = 1; next }
    inside && /^<end of output>$/ { exit }
    inside && started && !/^\[/ && !/^Running main\(\)/ && !/^Note: Google Test filter/ && !/^$/ && !/: Skipped$/ { print }
    inside && /^----------------------------------------------------------$/ { started = 1 }
  ' "$log")
  # Its "SKIPPED: " lines, where it printed some among other output.
  if grep -q '^SKIPPED: ' <<<"$reason"; then
    reason=$(grep '^SKIPPED: ' <<<"$reason")
  fi
  reason=$(head -n 3 <<<"$reason" | sed 's/^SKIPPED: //')
  printf '  %s: %s\n' "$name" "${reason:-(printed no reason)}"
done
