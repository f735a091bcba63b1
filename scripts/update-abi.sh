#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Records the ABI of librecordedtour as built now, for this machine's
# architecture: abi/<arch>/librecordedtour.so.1.abi (abidw), which the test
# abi.baseline compares every build with, and the exports of the Debian
# symbols file debian/librecordedtour1.symbols, and the symbols files of the
# stand-in platform libraries and the PTZ head simulator,
# debian/lib<module>1.symbols (symbols already
# listed keep the version that introduced them; new ones get the project's
# version).
# Run it when the exports of a release are final, from a clean tree, and
# commit both files.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-abi}
scripts/setup.sh
cmake -S . -B "$build" -DTOUR_BUILD_TESTS=OFF -DTOUR_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The library, and each library of the simulated platform (their targets
# have their module names).
cmake --build "$build" -j "${TOUR_TEST_JOBS:-$(nproc)}" --target recordedtour \
  $(debian/platform-modules) >/dev/null
[ "$(sed -n 's/^TOUR_PLATFORM:[A-Z]*=//p' "$build/CMakeCache.txt")" = sim ] \
  || { echo "update-abi: $build is not built for the simulated platform" >&2; exit 1; }
so=$(realpath "$build/src/librecordedtour.so.1")
arch=$(sed -n 's/^CMAKE_SYSTEM_PROCESSOR:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$arch" ] || arch=$(uname -m)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

mkdir -p "abi/$arch"
out=abi/$arch/librecordedtour.so.1.abi
# Paths of the translation units are made relative to the checkout, so that
# the baseline does not depend on where it was made.
abidw --headers-dir include/recordedtour --drop-private-types --no-show-locs \
  --no-corpus-path --no-comp-dir-path "$so" | sed "s|path='$PWD/|path='|" > "$out"
echo "update-abi: $out from $(git rev-parse --short HEAD 2>/dev/null || echo '?')$(git diff --quiet HEAD 2>/dev/null || echo ' (with local changes)')"

# shellcheck source=symbols.sh
source scripts/symbols.sh
tour_write_symbols "$so" librecordedtour1 librecordedtour-dev debian/librecordedtour1.symbols "$version"
# The libraries of the simulated platform, each in its package lib<module>1.
for module in $(debian/platform-modules); do
  tour_write_symbols "$(realpath "$build/platform/lib$module.so.1")" "lib${module}1" \
    libtourplatform-sim-dev "debian/lib${module}1.symbols" "$version"
done
