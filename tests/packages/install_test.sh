#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Unpacks the Debian packages of <deb dir> into a throwaway root (dpkg -x,
# never into the machine's own /usr, which later builds would pick up) and
# checks what they promise: each package holds its part, each stand-in
# platform library is a runtime package of its own named after its soname
# with a symbols file, the library's packages and tourctl depend on what they
# load, the library's package makes the catalogue's directory, the
# stand-ins' headers lie in a folder of their own, a C consumer builds
# against the unpacked tree (of 1.0 and of 1.1) through pkg-config and find_package and runs
# with the unpacked libraries (and a simulator through the stand-ins'
# modules, and one through the PTZ head simulator's), and the unpacked
# tourctl runs, with its manual page and bash completion, and lists no
# command it cannot run there.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../harness/assert.sh"
debs=$(realpath "$1") abi_tests=$(realpath "$2")
root=$(mktemp -d "${TMPDIR:-/tmp}/tour-debroot-XXXXXX")
trap 'rm -rf "$root"' EXIT

deb_of() { ls "$debs"/"$1"_*.deb 2>/dev/null | head -n1; }
ma=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
contents() { dpkg-deb -c "$(deb_of "$1")" | awk '{print $6}'; }
has() { contents "$1" | grep -Eq "^\./$2\$" || fail_now "$1 lacks $2"; }
depends_on() {
  dpkg-deb -f "$(deb_of "$1")" Depends | tr ',' '\n' | grep -Eq "^ *$2( |$)" \
    || fail_now "$1 does not depend on $2 (Depends: $(dpkg-deb -f "$(deb_of "$1")" Depends))"
}
# The package (of those unpacked) that ships usr/lib/<multiarch>/<name>.
contents_owner() {
  local p
  for p in "${packages[@]}"; do
    contents "$p" | grep -qx "\./usr/lib/$ma/$1" && { echo "$p"; return; }
  done
}
has_symbols() {
  dpkg-deb --ctrl-tarfile "$(deb_of "$1")" | tar -t | grep -q '^\./symbols$' \
    || fail_now "$1 has no symbols file"
}

# The platform modules the library requires, from its pkg-config file: each
# is a stand-in of the simulated platform, packaged as lib<module>1.
[ -n "$(deb_of librecordedtour-dev)" ] || fail_now "no package librecordedtour-dev in $debs"
modules=$(dpkg-deb --fsys-tarfile "$(deb_of librecordedtour-dev)" \
  | tar -xOf - "./usr/lib/$ma/pkgconfig/recordedtour.pc" | sed -n 's/^Requires.private://p')
[ -n "$modules" ] || fail_now "recordedtour.pc names no platform module"
packages=(librecordedtour1 librecordedtour-dev librecordedtour-doc libtourplatform-sim-dev tourctl
  libptzsim1)
for m in $modules; do packages+=("lib${m}1"); done
for p in "${packages[@]}"; do
  deb=$(deb_of "$p")
  [ -n "$deb" ] || fail_now "no package $p in $debs"
  dpkg-deb -x "$deb" "$root"
done

# The library's file is named after the package's upstream version.
upstream=$(dpkg-deb -f "$(deb_of librecordedtour1)" Version)
upstream=${upstream#*:}
upstream=${upstream%-*}
has librecordedtour1 "usr/lib/$ma/librecordedtour\.so\.${upstream//./\\.}"
has librecordedtour-dev "usr/include/recordedtour/recordedtour\.h"
has librecordedtour-dev "usr/include/recordedtour/version\.h"
has librecordedtour-dev "usr/lib/$ma/pkgconfig/recordedtour\.pc"
has librecordedtour-dev "usr/lib/$ma/cmake/RecordedTour/RecordedTourConfig\.cmake"
has_symbols librecordedtour1
# A library of the simulated platform: one runtime package per soname,
# holding that library and nothing else, with its development files in
# libtourplatform-sim-dev.
sim_library() {
  local m=$1 soname others
  soname=$(readelf -d "$root/usr/lib/$ma/lib$m.so.1" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  [ "$soname" = "lib$m.so.1" ] || fail_now "lib$m has the soname '$soname'"
  has "lib${m}1" "usr/lib/$ma/lib$m\.so\.1\.0\.0"
  # Besides the library, only its private modules (<libdir>/<module>1/).
  others=$(contents "lib${m}1" | grep '\.so' | grep -v -e "/lib$m\.so\.1" -e "/$m"'1/[^/]*\.so$' || true)
  [ -z "$others" ] || fail_now "lib${m}1 ships other libraries: $others"
  has_symbols "lib${m}1"
  has libtourplatform-sim-dev "usr/lib/$ma/lib$m\.so"
  has libtourplatform-sim-dev "usr/lib/$ma/pkgconfig/$m\.pc"
  depends_on libtourplatform-sim-dev "lib${m}1"
}
for m in $modules; do
  sim_library "$m"
  depends_on librecordedtour1 "lib${m}1"
done
# The PTZ head simulator, which tourctl uses and the library never does.
sim_library ptzsim
depends_on tourctl libptzsim1
! dpkg-deb -f "$(deb_of librecordedtour1)" Depends | grep -q libptzsim \
  || fail_now "librecordedtour1 depends on the PTZ head simulator"
# Their headers, with the platform's generic names, in a folder of their own
# (build_consumers.sh below builds programs of them through pkg-config).
for h in eventbus.h eventbus_sim.h statuscache.h statuscache_sim.h ptzsim.h; do
  has libtourplatform-sim-dev "usr/include/tourplatform-sim/$h"
done
echo "platform modules, each in its package lib<module>1:" $modules "(and libptzsim1)"
# The event bus's link to other processes is a module of its own, opened only
# when EVENTBUS_ADDRESS is set.
has libeventbus1 "usr/lib/$ma/eventbus1/dbus-link\.so"
# The library opens the platform libraries on first use: none is NEEDED, so
# dpkg-shlibdeps cannot see them, and the package depends on the package of
# every soname that its dlopen note declares, by hand.
lib="$root/usr/lib/$ma/librecordedtour.so.$upstream"
needed=$(readelf -d "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
for m in $modules; do
  ! grep -qx "lib$m\.so\.1" <<< "$needed" || fail_now "librecordedtour.so.1 lists lib$m.so.1 as NEEDED"
done
sonames=$(python3 "$abi_tests/../platform/check_dlopen_note.py" --list "$lib") \
  || fail_now "librecordedtour.so.1 has no readable dlopen note"
[ -n "$sonames" ] || fail_now "the dlopen note of librecordedtour.so.1 names no library"
for soname in $sonames; do
  owner=$(contents_owner "$soname")
  [ -n "$owner" ] || fail_now "no unpacked package ships usr/lib/$ma/$soname, which the dlopen note names"
  depends_on librecordedtour1 "$owner"
done
echo "dlopen note of librecordedtour.so.1:" $sonames
# The library's package makes the catalogue's directory, root's, 0755: the
# library never creates it, and a fresh install must work once a catalogue
# is generated.
entry=$(dpkg-deb -c "$(deb_of librecordedtour1)" | awk '$6 == "./etc/recordedtour/" {print $1, $2}')
[ "$entry" = "drwxr-xr-x root/root" ] \
  || fail_now "librecordedtour1 does not make /etc/recordedtour as root's 0755 directory (${entry:-missing})"
[ -d "$root/etc/recordedtour" ] || fail_now "no /etc/recordedtour after unpacking librecordedtour1"
echo "librecordedtour1 makes /etc/recordedtour: $entry"
# The library's own package holds only the library.
others=$(contents librecordedtour1 | grep '\.so' | grep -v librecordedtour || true)
[ -z "$others" ] || fail_now "librecordedtour1 ships other libraries: $others"
depends_on librecordedtour1 'libglib2\.0-0'
depends_on librecordedtour-dev librecordedtour1
depends_on librecordedtour-dev libtourplatform-sim-dev
echo "librecordedtour1 depends on: $(dpkg-deb -f "$(deb_of librecordedtour1)" Depends)"

# tourctl: the program, its manual page and its completion, and it runs from
# the unpacked tree with the unpacked libraries.
has tourctl "usr/bin/tourctl"
has tourctl "usr/share/man/man1/tourctl\.1\.gz"
has tourctl "usr/share/bash-completion/completions/tourctl"
depends_on tourctl librecordedtour1
export LD_LIBRARY_PATH="$root/usr/lib/$ma"
lib=$(ldd "$root/usr/bin/tourctl" | awk '$1 == "librecordedtour.so.1" {print $3}')
[ "$(realpath "$lib")" = "$(realpath "$root/usr/lib/$ma/librecordedtour.so.1")" ] \
  || fail_now "the unpacked tourctl loads librecordedtour.so.1 from '$lib'"
version=$(dpkg-deb -f "$(deb_of tourctl)" Version)
out=$("$root/usr/bin/tourctl" --version) || fail_now "tourctl --version failed: $out"
grep -q "${version%-*}" <<< "$out" || fail_now "tourctl --version says '$out', the package is $version"
echo "tourctl --version: $out"
out=$("$root/usr/bin/tourctl" --help) || fail_now "tourctl --help failed: $out"
grep -qi 'usage' <<< "$out" || fail_now "tourctl --help shows no usage: $out"
# The demo is a development program, not a command of the packaged tool,
# and in no package.
! grep -q '^  demo ' <<< "$out" || fail_now "the packaged tourctl lists the demo: $out"
for p in "${packages[@]}"; do
  ! contents "$p" | grep -q 'tour_demo' || fail_now "$p ships the demo"
done
echo "tourctl --help: $(wc -l <<< "$out") lines"
zcat "$root/usr/share/man/man1/tourctl.1.gz" | grep -qi '^\.TH "\{0,1\}tourctl"\{0,1\} "\{0,1\}1' \
  || fail_now "tourctl.1.gz is no manual page tourctl(1)"
warnings=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/tourctl.1.gz" 2>&1 >/dev/null) \
  || fail_now "man cannot render tourctl.1.gz: $warnings"
[ -z "$warnings" ] || fail_now "man warns about tourctl.1.gz: $warnings"
bash -c 'source "$1" && complete -p tourctl' _ "$root/usr/share/bash-completion/completions/tourctl" \
  >/dev/null 2>&1 || fail_now "the bash completion does not define a completion for tourctl"
unset LD_LIBRARY_PATH

# The API reference: its HTML, with Debian's jquery.js linked in place of
# doxygen's own copy.
doc=usr/share/doc/librecordedtour-doc/html
has librecordedtour-doc "$doc/index\.html"
link=$(dpkg-deb -c "$(deb_of librecordedtour-doc)" | awk -v f="./$doc/jquery.js" '$6 == f {print $8}')
[ "$link" = ../../../javascript/jquery/jquery.js ] \
  || fail_now "librecordedtour-doc's jquery.js is not the link to libjs-jquery's (it is '${link:-missing}')"
depends_on librecordedtour-doc libjs-jquery

for consumer in c99_consumer c99_consumer_1_1; do
  mkdir "$root/work-$consumer"
  bash "$abi_tests/build_consumers.sh" "$root" "$abi_tests/$consumer.c" \
    "$abi_tests/consumer_cmake" "$root/work-$consumer"
done
echo "package test: ${#packages[@]} packages unpacked into a throwaway root, checked, consumers of 1.0 and 1.1 built and run through pkg-config and find_package, tourctl run"
