# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# The assertions of the test scripts. A script sources it beside itself:
#   source "$(dirname "${BASH_SOURCE[0]}")/../harness/assert.sh"
#
# fail MESSAGE...      prints "FAIL: MESSAGE" and counts it in $failures; the
#                      script goes on and decides at its end with finish.
# fail_now MESSAGE...  prints "FAIL: MESSAGE" and ends the script with 1.
# expect_eq WHAT EXPECTED ACTUAL
#                      prints "ok: WHAT" when ACTUAL is EXPECTED, else fails
#                      naming both, and returns 1.
# skip WHAT REASON     prints "SKIPPED: WHAT: REASON" and counts it in $skips.
# finish               ends the script: 1 if anything failed, else 77 (the
#                      tests' SKIP_RETURN_CODE) if anything was skipped, else 0.
failures=0 skips=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
fail_now() { echo "FAIL: $*"; exit 1; }
expect_eq() {
  if [ "$2" = "$3" ]; then
    echo "ok: $1"
  else
    fail "$1: expected '$2', got '$3'"
    return 1
  fi
}
skip() { echo "SKIPPED: $1: $2"; skips=$((skips + 1)); }
finish() {
  [ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
  [ "$skips" -eq 0 ] || exit 77
  echo "all checks passed"
}
