#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Unpacks the Debian packages of <deb dir> into a throwaway root (dpkg -x,
# never into the machine's own /usr, which later builds would pick up) and
# checks what they promise: each package holds its part, the library's
# packages depend on the simulated platform's, the symbols file is there, and
# a C consumer builds against the unpacked tree through pkg-config and
# find_package and runs with the unpacked libraries.
set -euo pipefail
debs=$(realpath "$1") abi_tests=$(realpath "$2")
root=$(mktemp -d "${TMPDIR:-/tmp}/tour-debroot-XXXXXX")
trap 'rm -rf "$root"' EXIT

deb_of() { ls "$debs"/"$1"_*.deb 2>/dev/null | head -n1; }
fail() { echo "package test: $*"; exit 1; }

for p in librecordedtour1 librecordedtour-dev libtourplatform-sim1 libtourplatform-sim-dev; do
  deb=$(deb_of "$p")
  [ -n "$deb" ] || fail "no package $p in $debs"
  dpkg-deb -x "$deb" "$root"
done

ma=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
has() { dpkg-deb -c "$(deb_of "$1")" | awk '{print $6}' | grep -Eq "^\./$2\$" || fail "$1 lacks $2"; }
has librecordedtour1 "usr/lib/$ma/librecordedtour\.so\.1\.0\.0"
has librecordedtour-dev "usr/include/recordedtour/recordedtour\.h"
has librecordedtour-dev "usr/lib/$ma/pkgconfig/recordedtour\.pc"
has librecordedtour-dev "usr/lib/$ma/cmake/RecordedTour/RecordedTourConfig\.cmake"
# Every platform module that the library requires is a stand-in of the
# simulated platform, packaged on its own.
modules=$(dpkg-deb --fsys-tarfile "$(deb_of librecordedtour-dev)" \
  | tar -xOf - "./usr/lib/$ma/pkgconfig/recordedtour.pc" | sed -n 's/^Requires.private://p')
[ -n "$modules" ] || fail "recordedtour.pc names no platform module"
for m in $modules; do
  has libtourplatform-sim1 "usr/lib/$ma/lib$m\.so\.1\.0\.0"
  has libtourplatform-sim-dev "usr/lib/$ma/lib$m\.so"
  has libtourplatform-sim-dev "usr/lib/$ma/pkgconfig/$m\.pc"
done
echo "platform modules in libtourplatform-sim1/-dev:" $modules
# The library's own package holds only the library: the stand-ins are
# packaged on their own.
if dpkg-deb -c "$(deb_of librecordedtour1)" | awk '{print $6}' | grep -E '\.so' | grep -v librecordedtour; then
  fail "librecordedtour1 ships other libraries"
fi

depends=$(dpkg-deb -f "$(deb_of librecordedtour1)" Depends)
echo "librecordedtour1 depends on: $depends"
grep -q 'libtourplatform-sim1' <<< "$depends" || fail "librecordedtour1 does not depend on libtourplatform-sim1"
grep -q 'libglib2.0-0' <<< "$depends" || fail "librecordedtour1 does not depend on GLib"
dpkg-deb --ctrl-tarfile "$(deb_of librecordedtour1)" | tar -t | grep -q '^\./symbols$' \
  || fail "librecordedtour1 has no symbols file"
for p in librecordedtour-dev libtourplatform-sim-dev; do
  dpkg-deb -f "$(deb_of "$p")" Depends | grep -q "${p%-dev}1" \
    || fail "$p does not depend on its library"
done

mkdir "$root/work"
bash "$abi_tests/build_consumers.sh" "$root" "$abi_tests/c99_consumer.c" \
  "$abi_tests/consumer_cmake" "$root/work"
echo "package test: 4 packages unpacked into a throwaway root, consumer built and run through pkg-config and find_package"
