# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Sourced by the examples' tests: the fixture's paths, a fresh development
# root, and the checks. Source it with the fixture's work directory as $1.
set -euo pipefail
# shellcheck source=/dev/null
. "$1/env"
etc=$DEV_ROOT/etc/recordedtour
catalogue=$etc/recordedtour.conf
# The staged tourctl, found with its library the way the staged install
# is used.
tourctl() { LD_LIBRARY_PATH=$STAGE_LIB "$STAGE_BIN/tourctl" "$@"; }
# The catalogue, recordings and temporary files of the development build,
# from nothing; the semaphore too, so that a killed earlier run cannot leave
# it taken.
rm -rf "$DEV_ROOT" && mkdir -p "$etc" "$DEV_ROOT/tmp"
rm -f "/dev/shm/sem.$DEV_SEM"
trap 'rm -f "/dev/shm/sem.$DEV_SEM"' EXIT

failures=0
check() { # check <what> <expected> <actual>
  if [ "$2" = "$3" ]; then
    echo "ok: $1"
  else
    echo "FAIL: $1: expected '$2', got '$3'"
    [ -z "${log:-}" ] || printf 'logged:\n%s\n' "$log"
    failures=$((failures + 1))
  fi
}
finish() {
  [ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
  echo "all checks passed"
}
