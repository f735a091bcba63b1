#!/usr/bin/env bash
# Installs the build into a staging prefix and builds two consumers against
# it, one through pkg-config and one through find_package(RecordedTour), and
# runs them.
set -euo pipefail
build=$1 consumer_c=$2 consumer_cmake=$3
stage=$(mktemp -d "${TMPDIR:-/tmp}/tour-stage-XXXXXX")
trap 'rm -rf "$stage"' EXIT

cmake --install "$build" --prefix "$stage/usr" >/dev/null
libdir=$(dirname "$(find "$stage" -name 'librecordedtour.so.1' | head -n1)")
# Prepended, so that a build on the device's own platform libraries still
# finds them where they are.
export PKG_CONFIG_PATH="$libdir/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
export LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

for f in librecordedtour.so librecordedtour.so.1 librecordedtour.so.1.0.0 pkgconfig/recordedtour.pc; do
  [ -e "$libdir/$f" ] || { echo "missing $f in the install"; exit 1; }
done

# Every platform module that the library requires must be found: in a build
# for the simulated platform it was installed into the stage with it.
for m in $(sed -n 's/^Requires.private://p' "$libdir/pkgconfig/recordedtour.pc"); do
  pkg-config --exists "$m" || { echo "platform module $m not found"; exit 1; }
done

gcc -std=c99 -Wall -Wextra -pedantic -Werror "$consumer_c" -o "$stage/consumer" \
  $(pkg-config --cflags --libs recordedtour)
"$stage/consumer"

cmake -S "$consumer_cmake" -B "$stage/cmake-consumer" \
  -DCMAKE_PREFIX_PATH="$stage/usr" -DCONSUMER_SOURCE="$consumer_c" >/dev/null
cmake --build "$stage/cmake-consumer" >/dev/null
"$stage/cmake-consumer/consumer"
