#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Installs what building and testing the project needs, with apt-get, and only
# the packages that are missing. Safe to run again.
#
#   scripts/setup.sh                       the native build and tests
#   scripts/setup.sh fuzz                  also the libFuzzer build
#   scripts/setup.sh --cross [arm64|armhf|all]
#                                          also the cross compilers, the
#                                          target's libraries (Debian multiarch)
#                                          and qemu-user for scripts/cross-test.sh;
#                                          adds the foreign architecture to dpkg
set -euo pipefail

# What building the library and its Debian packages needs: every entry of
# Build-Depends in debian/control, and build-essential, which
# dpkg-buildpackage demands (tests/packages/check_setup_lists.sh checks it).
build_packages=(
  build-essential g++ gcc cmake make pkg-config libglib2.0-dev
  dpkg-dev debhelper scdoc doxygen
)
# What only the test steps need: the test frameworks and tools, the
# sanitizers' and memcheck's tools, the licence and package checks, the
# man-page viewer and bash-completion of the tourctl tests, the jquery that
# the reference's package links to, the web server and client of the CGI
# example's test, the locale tools of the locale tests, libevent for the
# test of a daemon that links it beside the library, the browser, its
# driver and Selenium of the web page's test (Debian's own Chromium: nothing
# downloads a browser), and what the power-cut test puts in its guest or
# boots it with (qemu, the static busybox, dmsetup, mkfs.ext4; the kernel
# package is downloaded by the test, not installed).
test_packages=(
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  binutils util-linux
  libxml2-utils libxml2-dev python3 dbus-daemon
  valgrind abigail-tools
  lintian reuse man-db groff-base bash-completion
  libjs-jquery lighttpd curl locales libevent-dev
  chromium chromium-driver python3-selenium
  qemu-system-x86 busybox-static dmsetup e2fsprogs
)
packages=("${build_packages[@]}" "${test_packages[@]}")
# "setup.sh fuzz": also what the libFuzzer build (TOUR_FUZZ) needs.
if [ "${1:-}" = fuzz ]; then
  packages+=(clang libclang-rt-dev)
fi

arches=()
if [ "${1:-}" = --cross ]; then
  case "${2:-all}" in
    all) arches=(arm64 armhf) ;;
    arm64|armhf) arches=("$2") ;;
    *) echo "usage: $0 [fuzz | --cross [arm64|armhf|all]]" >&2; exit 2 ;;
  esac
elif [ $# -gt 0 ] && [ "$1" != fuzz ]; then
  echo "usage: $0 [fuzz | --cross [arm64|armhf|all]]" >&2; exit 2
fi
for a in "${arches[@]}"; do
  # Host side: the cross compilers and the emulator the tests run under.
  packages+=(crossbuild-essential-"$a" dpkg-dev qemu-user)
  # Target side: what the library and its tests link (GLib, GoogleTest,
  # libxml2 of the CGI tests, libevent of the platform tests), and the
  # run-time libraries that the test programs load under the emulator (C++,
  # ASan, UBSan).
  packages+=(libglib2.0-dev:"$a" libgtest-dev:"$a" libgmock-dev:"$a" libstdc++6:"$a"
    libxml2-dev:"$a" libevent-dev:"$a" libasan8:"$a" libubsan1:"$a")
done

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null; then SUDO=sudo; else SUDO=; fi
fi
new_arches=()
for a in "${arches[@]}"; do
  dpkg --print-foreign-architectures | grep -qx "$a" || new_arches+=("$a")
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' \
    || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && [ ${#new_arches[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ] && [ -z "${SUDO:-}" ]; then
  echo "setup: missing packages ${missing[*]}; run as root to install them" >&2
  exit 1
fi
for a in "${new_arches[@]}"; do
  echo "setup: adding the dpkg architecture $a"
  ${SUDO:-} dpkg --add-architecture "$a"
done
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
${SUDO:-} apt-get update -q
${SUDO:-} apt-get install -y -q --no-install-recommends "${missing[@]}"
