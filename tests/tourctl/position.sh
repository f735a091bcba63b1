#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# tourctl publishes a position into the simulated status cache in one process
# and reads it back through the library in others, also over a short failure.
# (A read that gives up would log to the host's syslog, so none is made.)
set -euo pipefail
# In a cross build tourctl runs through $TOUR_TEST_EMULATOR (empty natively).
tourctl=$1
export STATUSCACHE_SIM_DIR
STATUSCACHE_SIM_DIR=$(mktemp -d "${TMPDIR:-/tmp}/tour-statuscache-XXXXXX")
trap 'rm -rf "$STATUSCACHE_SIM_DIR"' EXIT

expect() {
  local want=$1; shift
  local got
  got=$(${TOUR_TEST_EMULATOR:-} "$tourctl" "$@" 2>&1) && rc=0 || rc=$?
  if [ "$got" != "$want" ]; then
    echo "tourctl $*: got '$got' (exit $rc), want '$want'"; exit 1
  fi
}

expect "PTZ_POSITION_IS3: pan -1200 tilt 450 zoom 9999" sim position -1200 450 9999 --index 3
expect "pan -1200 tilt 450 zoom 9999" position --index 3
${TOUR_TEST_EMULATOR:-} "$tourctl" sim short-reads 3 2 --index 3 >/dev/null
expect "pan -1200 tilt 450 zoom 9999" position --index 3
expect "PTZ_POSITION_IS3: the next 1 reads deliver -1 entries" sim short-reads 1 -1 --index 3
expect "pan -1200 tilt 450 zoom 9999" position --index 3
if ${TOUR_TEST_EMULATOR:-} "$tourctl" sim position 1 2 >/dev/null 2>&1; then
  echo "a position of two values was accepted"; exit 1
fi
echo "position published and read across processes"
