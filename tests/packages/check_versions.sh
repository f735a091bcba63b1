#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# The project's version (CMake's project(VERSION), the one source) is the one
# that every place a consumer or a packager reads says: the generated
# recordedtour/version.h, recordedtour.pc, the top entry of debian/changelog
# (its upstream part, without epoch or Debian revision) and the newest
# version of NEWS.md (an "Unreleased" section may stand above it).
#
#   check_versions.sh <project version> <version.h> <recordedtour.pc> <debian/changelog> <NEWS.md>
set -euo pipefail
version=$1 header=$2 pc=$3 changelog=$4 news=$5
status=0
check() {
  if [ "$2" = "$version" ]; then
    echo "$1: $2"
  else
    echo "$1 says '$2', the project's version is $version"; status=1
  fi
}
define() { sed -n "s/^#define $1 \(.*\)$/\1/p" "$header"; }
check "version.h numbers" "$(define RECORDEDTOUR_VERSION_MAJOR).$(define RECORDEDTOUR_VERSION_MINOR).$(define RECORDEDTOUR_VERSION_MICRO)"
check "version.h string" "$(define RECORDEDTOUR_VERSION_STRING | tr -d '"')"
check "recordedtour.pc" "$(sed -n 's/^Version: *//p' "$pc")"
deb=$(dpkg-parsechangelog -l "$changelog" -S Version)
deb=${deb#*:}
check "debian/changelog" "${deb%-*}"
check "NEWS.md" "$(sed -n 's/^## \([0-9][0-9.]*\) (.*/\1/p' "$news" | head -n1)"
exit "$status"
