#!/usr/bin/env bash
# The main job: installs what is missing, builds a development build whose
# catalogue directory, temporary directory and semaphore are its own (inside
# build-demo/), and runs a short tourctl session against it. Nothing on the
# host outside the checkout is changed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

root=$PWD/build-demo/root
sem=recordedtour-demo.$$
cmake -S . -B build-demo -DTOUR_BUILD_TESTS=OFF -DTOUR_BUILD_BENCH=OFF \
  -DTOUR_DEV_ETC_DIR="$root/etc/recordedtour" -DTOUR_DEV_TMP_DIR="$root/tmp" \
  -DTOUR_DEV_SEM_NAME="$sem" >/dev/null
cmake --build build-demo -j "$(nproc)" >/dev/null
rm -rf "$root" && mkdir -p "$root/etc/recordedtour" "$root/tmp"
trap 'rm -f "/dev/shm/sem.$sem"' EXIT

tourctl=build-demo/tools/tourctl/tourctl
run() { echo "\$ tourctl $*"; "$tourctl" "$@" || echo "(exit $?)"; echo; }
run --help

# The simulated status cache: a position published by one process and read
# through the library by others, also over two failed reads.
export STATUSCACHE_SIM_DIR=$root/statuscache
run sim position 1200 -350 4000
run position
run sim short-reads 2 0
run position
