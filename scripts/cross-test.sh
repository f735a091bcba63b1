#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Cross-builds the library and its whole test suite for ARM and runs the suite
# under qemu-user, as ctest runs it natively: for each target as shipped
# (build-<target>/) and under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-<target>-asan/), as scripts/test.sh does natively. Any failure or
# sanitizer report fails the run.
#
#   scripts/cross-test.sh [arm64|armhf|all]      (default: all)
#
# Installs what is missing first (scripts/setup.sh --cross: the cross
# compilers, the target's libraries as Debian multiarch packages, qemu-user).
# Target programs run under the
# emulator: ctest starts each one through CMAKE_CROSSCOMPILING_EMULATOR, and a
# test that starts one itself (a script running tourctl, a staged consumer)
# takes the emulator from TOUR_TEST_EMULATOR, which the suite hands to every
# test. No binfmt_misc registration is needed or used.
set -euo pipefail
cd "$(dirname "$0")/.."

which=${1:-all}
case "$which" in
  all) targets=(arm64 armhf) ;;
  arm64|armhf) targets=("$which") ;;
  *) echo "usage: $0 [arm64|armhf|all]" >&2; exit 2 ;;
esac
scripts/setup.sh --cross "$which"

jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
status=0
# suite PRESET: configures, builds and runs one tree, the preset's of
# CMakePresets.json (build-PRESET/: the target's toolchain file, installed by
# abi.staged_install where Debian puts the target's libraries).
suite() {
  local build=build-$1
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
  local console=$build/ctest-console.log
  ctest --preset "$1" -j "$jobs" 2>&1 | tee "$console" || status=1
  scripts/ctest-skips.sh "$build" "$console"
}
for t in "${targets[@]}"; do
  case "$t" in
    arm64) triplet=aarch64-linux-gnu qemu=qemu-aarch64 ;;
    armhf) triplet=arm-linux-gnueabihf qemu=qemu-arm ;;
  esac
  echo "== $t ($triplet)"
  command -v "$qemu" >/dev/null || { echo "cross-test: $qemu is missing (package qemu-user)" >&2; exit 1; }
  if [ -e "/proc/sys/fs/binfmt_misc/$qemu" ]; then binfmt=registered; else binfmt="not registered"; fi
  echo "target programs run under $(command -v "$qemu"); children of tests through TOUR_TEST_EMULATOR (binfmt_misc: $binfmt, not used)"

  suite "$t"
  echo "-- $t under AddressSanitizer and UBSan; not run: LeakSanitizer (it stops the program's threads with ptrace, which qemu-user does not provide)"
  suite "$t-asan"
  case "$t" in
    armhf) tsan="GCC has no ThreadSanitizer for 32-bit ARM" ;;
    *) tsan="it re-executes /proc/self/exe at start-up, which an ARM program cannot do under qemu-user" ;;
  esac
  echo "not run for $t:"
  echo "  the ThreadSanitizer build: $tsan"
  echo "  valgrind: it checks programs of the build machine only, here it would check qemu"
  echo "  the benchmarks: times under an emulator say nothing about the target"
done
exit "$status"
