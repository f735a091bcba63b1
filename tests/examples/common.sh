# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Sourced by the examples' tests: the paths the build wrote into <work>/env,
# a fresh development root, and the checks. Source it with that work
# directory as $1.
set -euo pipefail
# shellcheck source=/dev/null
. "$1/env"
etc=$DEV_ROOT/etc/recordedtour
catalogue=$etc/recordedtour.conf
# tourctl of the test build, on the development library's catalogue and
# semaphore (through the test seam; it logs to stderr). It needs only what
# <work>/env sets, so that a shell of its own can run it too.
tourctl() {
  TOURCTL_SANDBOX_ETC_DIR=$DEV_ROOT/etc/recordedtour TOURCTL_SANDBOX_TMP_DIR=$DEV_ROOT/tmp TOURCTL_SANDBOX_SEM=$DEV_SEM \
    "$TOURCTL" "$@"
}
# Each example must load the development library, whose paths are those
# above, never the shipped one, whose paths are the host's.
grep -qF "$etc" "$DEV_LIB/librecordedtour.so.1" \
  || { echo "$DEV_LIB/librecordedtour.so.1 does not keep its catalogue in $etc"; exit 1; }
for example in "$EXAMPLES"/*; do
  lib=$(ldd "$example" | awk '$1 == "librecordedtour.so.1" {print $3}')
  [ "$(realpath "$lib")" = "$(realpath "$DEV_LIB/librecordedtour.so.1")" ] \
    || { echo "$example loads librecordedtour.so.1 from '$lib', not from $DEV_LIB"; exit 1; }
done
# The catalogue, recordings and temporary files of the development build,
# from nothing; the semaphore too, so that a killed earlier run cannot leave
# it taken.
rm -rf "$DEV_ROOT" && mkdir -p "$etc" "$DEV_ROOT/tmp"
rm -f "/dev/shm/sem.$DEV_SEM"
trap 'rm -f "/dev/shm/sem.$DEV_SEM"' EXIT

# shellcheck source=../harness/assert.sh
. "$(dirname "${BASH_SOURCE[0]}")/../harness/assert.sh"
# check <what> <expected> <actual>; a failed check shows what the example
# logged ($log).
check() {
  expect_eq "$@" || { [ -z "${log:-}" ] || printf 'logged:\n%s\n' "$log"; }
}
