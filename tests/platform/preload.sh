#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Runs PROGRAM with LIBRARY preloaded. Under an emulator (a cross build's
# $TOUR_TEST_EMULATOR) the variable is handed to the emulated program only,
# not to the emulator itself. A sanitizer's run-time must come first among a
# program's libraries; a preloaded one comes before it, which is intended.
set -euo pipefail
program=$1 library=$2
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
if [ -n "${TOUR_TEST_EMULATOR:-}" ]; then
  QEMU_SET_ENV=LD_PRELOAD=$library exec $TOUR_TEST_EMULATOR "$program"
fi
LD_PRELOAD=$library exec "$program"
