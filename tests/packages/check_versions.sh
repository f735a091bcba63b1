#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# The project's version (CMake's project(VERSION), the one source) against
# the places that are written by hand and must follow it: the top entry of
# debian/changelog (its upstream part, without epoch or Debian revision), the
# newest version of NEWS.md (an "Unreleased" section may stand above it), the
# newest version node of the linker version script (of this major version,
# and no newer than this minor version), and the name of the library's
# runtime package in debian/control, which follows the built library's
# soname. The files generated from the version (recordedtour/version.h,
# recordedtour.pc) are not compared: they cannot differ from it;
# recordedtour_version() is checked by its own test (tests/utils).
#
#   check_versions.sh <project version> <debian/changelog> <NEWS.md>
#                     <version script> <debian/control> <readelf> <built library>
set -euo pipefail
version=$1 changelog=$2 news=$3 map=$4 control=$5 readelf=$6 library=$7
major=${version%%.*} minor=${version#*.} minor=${minor%%.*}
source "$(dirname "${BASH_SOURCE[0]}")/../harness/assert.sh"
deb=$(dpkg-parsechangelog -l "$changelog" -S Version)
deb=${deb#*:}
expect_eq "debian/changelog" "$version" "${deb%-*}"
expect_eq "NEWS.md" "$version" "$(sed -n 's/^## \([0-9][0-9.]*\) (.*/\1/p' "$news" | head -n1)"

node=$(sed -n 's/^\(RECORDEDTOUR_[0-9][0-9]*\.[0-9][0-9]*\) {.*/\1/p' "$map" | sort -V | tail -n1)
node_major=${node#RECORDEDTOUR_} node_major=${node_major%%.*} node_minor=${node##*.}
expect_eq "newest version node's major version" "$major" "$node_major"
if [ -z "$node_minor" ] || [ "$node_minor" -gt "$minor" ]; then
  fail "newest version node $node is newer than the project's version $version"
else
  echo "newest version node: $node"
fi

# Debian names a library's runtime package after its soname.
soname=$("$readelf" -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]$/\1/p')
[ -n "$soname" ] || { echo "$library has no soname"; exit 1; }
package=$(sed -n 's/^Package: \(librecordedtour[0-9][0-9]*\)$/\1/p' "$control")
expect_eq "runtime package in debian/control" "librecordedtour${soname##*.so.}" "$package"
finish
