#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Builds the Debian packages (dpkg-buildpackage -us -uc -b) from a copy of
# the checkout, so that neither the build (obj-*/, debian/<package>/) nor the
# .deb files that dpkg-buildpackage writes beside the source tree land outside
# the checkout. The packages are built for the simulated platform and end up
# in build-deb/ (or the directory given).
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build-deb}")
rm -rf "$out" && mkdir -p "$out/src"
# The tracked files and the new ones that are not ignored: what a commit of
# the working tree would hold. Outside a git checkout, everything but the
# build trees.
scripts/copy-source.sh "$out/src"
cd "$out/src"
DEB_BUILD_OPTIONS="parallel=${TOUR_TEST_JOBS:-$(nproc)} ${DEB_BUILD_OPTIONS:-}" \
  dpkg-buildpackage -us -uc -b > "$out/build.log" 2>&1 \
  || { tail -n 60 "$out/build.log"; echo "package: dpkg-buildpackage failed, log in $out/build.log" >&2; exit 1; }
cd "$out"
rm -rf src
for deb in *.deb; do
  printf '%-60s %8s bytes\n' "$deb" "$(stat -c %s "$deb")"
done
