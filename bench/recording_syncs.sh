#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# What the flushes of the recording files cost on ext4, the library before
# and after: builds the shared library of OLD_REV (from git, into the work
# directory) and of this checkout, both with their recording directories in
# one ext4 directory of the work directory, builds bench_recording_syncs,
# and runs it with both loaded side by side, so that every repetition of old,
# new and floor is interleaved in one run.
#
#   bench/recording_syncs.sh OLD_REV [--benchmark_...]
#
# The work directory is build-bench-syncs/ in the checkout (WORK= moves it).
# Where it is not on ext4, or where IMAGE=FILE asks for it, an ext4 image is
# made (mkfs.ext4, default options; in the work directory, or at FILE, e.g.
# on /dev/shm for an ext4 whose device costs nothing) and loop-mounted for
# the run, which needs root; it is unmounted and removed at the end. Nothing
# else outside the work directory is written.
set -euo pipefail
if [ $# -lt 1 ] || [ "${1#--}" != "$1" ]; then
  echo "usage: $0 OLD_REV [--benchmark_...]" >&2
  exit 2
fi
old_rev=$1
shift
src=$(cd "$(dirname "$0")/.." && pwd)
work=${WORK:-$src/build-bench-syncs}
fs=$work/fs
mkdir -p "$fs"
jobs=$(nproc)
jobs=$((jobs < 6 ? jobs : 6))

image=${IMAGE:-}
mounted=
cleanup() {
  if [ -n "$mounted" ]; then
    umount "$fs"
    rm -f "$image"
  fi
}
trap cleanup EXIT
if [ -n "$image" ] || [ "$(stat -f -c %T "$fs")" != ext2/ext3 ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "$fs: only root can mount an ext4 image there" >&2
    exit 1
  fi
  image=${image:-$work/ext4.img}
  rm -f "$image"
  truncate -s 1G "$image"
  mkfs.ext4 -q -F "$image"
  mount -o loop "$image" "$fs"
  mounted=yes
fi
echo "recording directories on: $(findmnt -n -o SOURCE,FSTYPE,OPTIONS -T "$fs")"
mkdir -p "$fs/etc" "$fs/tmp"

# Both libraries with the same directories and a semaphore name of their own.
configure() { # source build
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOUR_BUILD_TESTS=OFF \
    -DTOUR_DEV_ETC_DIR="$fs/etc" -DTOUR_DEV_TMP_DIR="$fs/tmp" \
    -DTOUR_DEV_SEM_NAME=tourbench-syncs "${@:3}" >/dev/null
}
rm -rf "$work/old-src"
mkdir -p "$work/old-src"
git -C "$src" archive "$old_rev" | tar -x -C "$work/old-src"
configure "$work/old-src" "$work/old" -DTOUR_BUILD_BENCH=OFF
cmake --build "$work/old" -j "$jobs" --target recordedtour >/dev/null
configure "$src" "$work/new" -DTOUR_BUILD_BENCH=ON
cmake --build "$work/new" -j "$jobs" --target recordedtour bench_recording_syncs >/dev/null

echo "old: $old_rev ($(git -C "$src" rev-parse --short "$old_rev")), new: $(git -C "$src" rev-parse --short HEAD)$(git -C "$src" diff --quiet HEAD || echo ' with changes')"
"$work/new/bench/bench_recording_syncs" --old="$work/old/src/librecordedtour.so" \
  --new="$work/new/src/librecordedtour.so" --etc="$fs/etc" --tmp="$fs/tmp" "$@"
