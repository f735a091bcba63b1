#!/usr/bin/env bash
# The whole test suite: installs what is missing, then builds and runs it
# twice, as shipped (build/) and under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/), then the event suite under
# ThreadSanitizer (build-tsan/). Any failure or sanitizer report fails the
# run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
cmake -S . -B build
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure

cmake -S . -B build-asan -DTOUR_SANITIZE=ON -DTOUR_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure

# The event subscriptions and the simulated event bus under ThreadSanitizer
# (build-tsan/); tests/tsan.supp names GLib's own internals only.
cmake -S . -B build-tsan -DTOUR_SANITIZE_THREAD=ON -DTOUR_BUILD_BENCH=OFF
cmake --build build-tsan -j "$jobs" --target test_events test_eventbus eventbus_probe tourctl
TSAN_OPTIONS="halt_on_error=1:exitcode=66:suppressions=$PWD/tests/tsan.supp" \
  ctest --test-dir build-tsan -j "$jobs" --output-on-failure -R '^Event'
