#!/usr/bin/env bash
# Installs what building and testing the project needs, with apt-get, and only
# the packages that are missing. Safe to run again.
set -euo pipefail

packages=(
  g++ gcc cmake make pkg-config libglib2.0-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  binutils util-linux
  libxml2-utils libxml2-dev python3 dbus-daemon
  valgrind abigail-tools dpkg-dev debhelper
)
# "setup.sh fuzz": also what the libFuzzer build (TOUR_FUZZ) needs.
if [ "${1:-}" = fuzz ]; then
  packages+=(clang libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' \
    || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null; then SUDO=sudo; else
    echo "setup: missing packages ${missing[*]}; run as root to install them" >&2
    exit 1
  fi
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
${SUDO:-} apt-get update -q
${SUDO:-} apt-get install -y -q --no-install-recommends "${missing[@]}"
