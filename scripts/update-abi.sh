#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Records the ABI of librecordedtour as built now, for this machine's
# architecture: abi/<arch>/librecordedtour.so.1.abi (abidw), which the test
# abi.baseline compares every build with, and whose version nodes it takes
# as released. Also the Debian symbols files of the stand-in platform
# libraries and of the PTZ head simulator, debian/lib<module>1.symbols, with dpkg-gensymbols (a symbol
# already listed keeps the version that introduced it, a new one gets the
# project's version, one no longer exported is dropped); a new stand-in's
# file is started here. (The symbols file of librecordedtour1 is made from
# src/librecordedtour.map by the package build.)
# Run it when the exports of a release are final, from a clean tree, and
# commit the files it writes.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-abi}
scripts/setup.sh
# The preset abi (the library alone, RelWithDebInfo), in the tree given.
cmake --preset abi -B "$build" >/dev/null
# The stand-ins too: the library opens them on first use, so building it
# builds none of them.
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

# The libraries of the simulated platform, each in its package lib<module>1.
for module in $(debian/platform-modules); do
  symbols=debian/lib${module}1.symbols
  if [ ! -f "$symbols" ]; then
    printf '%s\n' "lib$module.so.1 lib${module}1 #MINVER#" \
      "* Build-Depends-Package: libtourplatform-sim-dev" > "$symbols"
  fi
  dpkg-gensymbols -q -c0 -p"lib${module}1" -v"$version" \
    -e"$(realpath "$build/platform/lib$module.so.1")" -I"$symbols" -O"$symbols"
  echo "update-abi: $symbols with $(grep -c '^ ' "$symbols") symbols"
done
