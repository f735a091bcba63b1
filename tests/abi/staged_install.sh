#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Installs the build into a staging directory (DESTDIR, as a package build
# does) and builds two consumers against it, one through pkg-config and one
# through find_package(RecordedTour), and runs them. In a cross build the
# suite sets CC, PKG_CONFIG, PKG_CONFIG_LIBDIR and CMAKE_TOOLCHAIN_FILE to the
# target's, and the consumers run through $TOUR_TEST_EMULATOR.
set -euo pipefail
build=$1 consumer_c=$2 consumer_cmake=$3
stage=$(mktemp -d "${TMPDIR:-/tmp}/tour-stage-XXXXXX")
trap 'rm -rf "$stage"' EXIT

prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
DESTDIR=$stage cmake --install "$build" >/dev/null
libdir=$(dirname "$(find "$stage" -name 'librecordedtour.so.1' | head -n1)")
[ -e "$libdir/librecordedtour.so.1.0.0" ] || { echo "missing librecordedtour.so.1.0.0 in the install"; exit 1; }

# Installed programs and libraries find their libraries the system's way: no
# RPATH or RUNPATH, least of all into the build tree.
while IFS= read -r -d '' f; do
  if readelf -h "$f" >/dev/null 2>&1 && readelf -d "$f" 2>/dev/null | grep -Eq 'R(UN)?PATH'; then
    echo "installed $f has a run path: $(readelf -d "$f" | grep -E 'R(UN)?PATH')"; exit 1
  fi
done < <(find "$stage" -type f -print0)

bash "$(dirname "$0")/build_consumers.sh" "$stage" "$consumer_c" "$consumer_cmake" "$stage" "$prefix"
