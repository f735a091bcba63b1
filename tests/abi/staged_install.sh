#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Installs the build into a staging directory (DESTDIR, as a package build
# does) and builds each consumer against it twice, through pkg-config and
# through find_package(RecordedTour), and runs them. In a cross build the
# suite sets CC, PKG_CONFIG, PKG_CONFIG_LIBDIR and CMAKE_TOOLCHAIN_FILE to the
# target's, and the consumers run through $TOUR_TEST_EMULATOR.
#
#   staged_install.sh BUILD_DIR CONSUMER_CMAKE_DIR CONSUMER_C...
set -euo pipefail
build=$1 consumer_cmake=$2
shift 2
stage=$(mktemp -d "${TMPDIR:-/tmp}/tour-stage-XXXXXX")
trap 'rm -rf "$stage"' EXIT

prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
DESTDIR=$stage cmake --install "$build" >/dev/null
libdir=$(dirname "$(find "$stage" -name 'librecordedtour.so.1' | head -n1)")
[ -e "$libdir/librecordedtour.so.$version" ] || { echo "missing librecordedtour.so.$version in the install"; exit 1; }

# Installed programs and libraries find their libraries the system's way: no
# RPATH or RUNPATH, least of all into the build tree.
while IFS= read -r -d '' f; do
  if readelf -h "$f" >/dev/null 2>&1 && readelf -d "$f" 2>/dev/null | grep -Eq 'R(UN)?PATH'; then
    echo "installed $f has a run path: $(readelf -d "$f" | grep -E 'R(UN)?PATH')"; exit 1
  fi
done < <(find "$stage" -type f -print0)

for consumer_c in "$@"; do
  work=$stage/work-$(basename "$consumer_c" .c)
  mkdir "$work"
  bash "$(dirname "$0")/build_consumers.sh" "$stage" "$consumer_c" "$consumer_cmake" "$work" "$prefix"
done
