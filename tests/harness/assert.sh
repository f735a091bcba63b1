# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# The assertions of the test scripts. A script sources it beside itself:
#   source "$(dirname "${BASH_SOURCE[0]}")/../harness/assert.sh"
#
# fail MESSAGE...      prints "FAIL: MESSAGE" and counts it in $failures; the
#                      script goes on and decides at its end from $failures.
# fail_now MESSAGE...  prints "FAIL: MESSAGE" and ends the script with 1.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
fail_now() { echo "FAIL: $*"; exit 1; }
