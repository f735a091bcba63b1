#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Records the ABI of librecordedtour as built now, for this machine's
# architecture: abi/<arch>/librecordedtour.so.1.abi (abidw), which the test
# abi.baseline compares every build with, and the exports of the Debian
# symbols file debian/librecordedtour1.symbols (symbols already listed keep
# the version that introduced them; new ones get the project's version).
# Run it when the exports of a release are final, from a clean tree, and
# commit both files.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-abi}
scripts/setup.sh
cmake -S . -B "$build" -DTOUR_BUILD_TESTS=OFF -DTOUR_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${TOUR_TEST_JOBS:-$(nproc)}" --target recordedtour >/dev/null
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

symbols=debian/librecordedtour1.symbols
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
{
  echo "librecordedtour.so.1 librecordedtour1 #MINVER#"
  nm -D --defined-only --with-symbol-versions "$so" | awk '{print $3}' \
    | sed 's/@@/@/; /@/!s/.*/&@&/' | sort | while read -r sym; do
      old=$(grep -F " $sym " "$symbols" 2>/dev/null | awk '{print $2}' || true)
      echo " $sym ${old:-$version}"
    done
} > "$tmp"
mv "$tmp" "$symbols"
echo "update-abi: $symbols with $(($(wc -l < "$symbols") - 1)) symbols"
