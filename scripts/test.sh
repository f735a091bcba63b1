#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# The whole test suite: installs what is missing, then runs these steps in
# order; any failure, sanitizer report or memcheck finding fails the run.
#
#   licence   reuse lint: every file carries its licence and copyright
#   build     the shipped build (build/): build, the API reference, and ctest
#             with the ABI checks
#   asan      the ASan+UBSan build (build-asan/): build and ctest
#   tsan      the ThreadSanitizer build (build-tsan/): build, ctest -L threads
#   memcheck  build/'s whole ctest suite again under valgrind memcheck
#   packages  the Debian packages, built, checked by lintian and installed
#             into a throwaway root
#   powercut  the bounded power-cut test (scripts/powercut.sh bounded build):
#             the library's operations on ext4 over dm-log-writes in a guest
#             of Debian's kernel under qemu, every crash state checked;
#             skipped, with the reason, where qemu or the kernel package
#             cannot be had
#
# TOUR_TEST_SKIP="step,step:reason,..." leaves steps out, e.g. in a cross
# build where valgrind cannot run; each skipped step is printed with its
# reason. The tests of build/ that compare with the stored ABI baseline carry
# the ctest label abi-baseline (skipped by themselves, with the reason, where
# the architecture has no baseline).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=${TOUR_TEST_JOBS:-$(nproc)}
export TOUR_TEST_JOBS=$jobs

skip_reason() {
  local entry entries
  IFS=, read -ra entries <<< "${TOUR_TEST_SKIP:-}"
  for entry in "${entries[@]}"; do
    entry=${entry#"${entry%%[![:space:]]*}"}
    if [ "${entry%%:*}" = "$1" ]; then
      if [ "$entry" = "$1" ]; then echo "TOUR_TEST_SKIP names it"; else echo "${entry#*:}"; fi
      return 0
    fi
  done
  # A step that this machine cannot run says why itself.
  [ "$1" = powercut ] && scripts/powercut.sh --unavailable build && return 0
  return 1
}

step() {
  local name=$1 reason start
  shift
  if reason=$(skip_reason "$name"); then
    echo "test.sh: step $name skipped: $reason"
    return 0
  fi
  echo "test.sh: step $name"
  start=$SECONDS
  "$@"
  echo "test.sh: step $name passed in $((SECONDS - start)) s"
}

# Each tree is a preset of CMakePresets.json: its options, its tree and the
# environment and selection of its tests are set there.
configure_and_build() {
  cmake --preset "$1"
  cmake --build --preset "$1" -j "$jobs"
}

step_build() {
  configure_and_build default
  # The API reference: fails on an undocumented public symbol or a broken
  # reference (doxygen's warnings are errors).
  cmake --build --preset doc
  ctest --preset default -j "$jobs"
}

# The sanitizers' options (ASAN_OPTIONS, UBSAN_OPTIONS) come with the preset.
step_asan() {
  configure_and_build asan
  ctest --preset asan -j "$jobs"
}

# The preset runs the tests labelled threads.
step_tsan() {
  configure_and_build tsan
  ctest --preset tsan -j "$jobs"
}

# On a copy of the sources, so that the build trees are left out whether or
# not git is there to tell reuse what is ignored; the whole report only when
# it fails.
step_licence() {
  local report copy status=0
  copy=$(mktemp -d "${TMPDIR:-/tmp}/tour-licence-XXXXXX")
  scripts/copy-source.sh "$copy"
  report=$(cd "$copy" && reuse lint 2>&1) || status=$?
  rm -rf "$copy"
  [ "$status" -eq 0 ] || { echo "$report"; return 1; }
  grep -E '^\* Files with|compliant' <<< "$report"
}

step licence step_licence
step build step_build
step asan step_asan
step tsan step_tsan
step memcheck scripts/memcheck.sh build
step packages scripts/package-test.sh
step powercut scripts/powercut.sh bounded build
