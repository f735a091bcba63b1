#!/usr/bin/env bash
# Builds the C99 consumer against an installed tree <root>/usr (a staged
# install or unpacked packages), once through pkg-config and once through
# find_package(RecordedTour), runs both, and checks that each loads the tour
# library of that tree and no other.
set -euo pipefail
root=$1 consumer_c=$2 consumer_cmake=$3 work=$4
libdir=$(dirname "$(find "$root" -name 'librecordedtour.so.1' | head -n1)")
[ -d "$libdir" ] || { echo "no librecordedtour.so.1 under $root"; exit 1; }
# Prepended, so that a build on the device's own platform libraries still
# finds them where they are.
export PKG_CONFIG_PATH="$libdir/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
export LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

for f in librecordedtour.so librecordedtour.so.1 pkgconfig/recordedtour.pc; do
  [ -e "$libdir/$f" ] || { echo "missing $f in $libdir"; exit 1; }
done
# Every platform module that the library requires must be found: in a build
# for the simulated platform it was installed into the tree with it.
for m in $(sed -n 's/^Requires.private://p' "$libdir/pkgconfig/recordedtour.pc"); do
  pkg-config --exists "$m" || { echo "platform module $m not found"; exit 1; }
done

loads_from_tree() {
  local lib
  lib=$(ldd "$1" | awk '$1 == "librecordedtour.so.1" {print $3}')
  [ "$(realpath "$lib")" = "$(realpath "$libdir/librecordedtour.so.1")" ] \
    || { echo "$1 loads librecordedtour.so.1 from '$lib', not from $libdir"; exit 1; }
}

gcc -std=c99 -Wall -Wextra -pedantic -Werror "$consumer_c" -o "$work/consumer" \
  $(pkg-config --cflags --libs recordedtour)
loads_from_tree "$work/consumer"
"$work/consumer"

cmake -S "$consumer_cmake" -B "$work/cmake-consumer" \
  -DCMAKE_PREFIX_PATH="$root/usr" -DCONSUMER_SOURCE="$consumer_c" >/dev/null
cmake --build "$work/cmake-consumer" >/dev/null
loads_from_tree "$work/cmake-consumer/consumer"
"$work/cmake-consumer/consumer"
