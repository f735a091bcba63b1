#!/usr/bin/env bash
# Installs the build into a staging directory (DESTDIR, as a package build
# does) and builds two consumers against it, one through pkg-config and one
# through find_package(RecordedTour), and runs them. In a cross build the
# suite sets CC, PKG_CONFIG, PKG_CONFIG_LIBDIR and CMAKE_TOOLCHAIN_FILE to the
# target's, and the consumers run through $TOUR_TEST_EMULATOR.
set -euo pipefail
build=$1 consumer_c=$2 consumer_cmake=$3
stage=$(mktemp -d "${TMPDIR:-/tmp}/tour-stage-XXXXXX")
trap 'rm -rf "$stage"' EXIT
pkg_config=${PKG_CONFIG:-pkg-config}
run=(${TOUR_TEST_EMULATOR:-})

prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
DESTDIR=$stage cmake --install "$build" >/dev/null
libdir=$(dirname "$(find "$stage" -name 'librecordedtour.so.1' | head -n1)")
# Prepended, so that a build on the device's own platform libraries still
# finds them where they are.
export PKG_CONFIG_PATH="$libdir/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
export LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

for f in librecordedtour.so librecordedtour.so.1 librecordedtour.so.1.0.0 pkgconfig/recordedtour.pc; do
  [ -e "$libdir/$f" ] || { echo "missing $f in the install"; exit 1; }
done

# Installed programs and libraries find their libraries the system's way: no
# RPATH or RUNPATH, least of all into the build tree.
while IFS= read -r -d '' f; do
  if readelf -h "$f" >/dev/null 2>&1 && readelf -d "$f" 2>/dev/null | grep -Eq 'R(UN)?PATH'; then
    echo "installed $f has a run path: $(readelf -d "$f" | grep -E 'R(UN)?PATH')"; exit 1
  fi
done < <(find "$stage" -type f -print0)

# Every platform module that the library requires must be found: in a build
# for the simulated platform it was installed into the stage with it.
for m in $(sed -n 's/^Requires.private://p' "$libdir/pkgconfig/recordedtour.pc"); do
  "$pkg_config" --exists "$m" || { echo "platform module $m not found"; exit 1; }
done

# -rpath-link: a cross linker does not look in LD_LIBRARY_PATH for the
# libraries that librecordedtour.so needs in turn.
"${CC:-gcc}" -std=c99 -Wall -Wextra -pedantic -Werror "$consumer_c" -o "$stage/consumer" \
  $("$pkg_config" --cflags --libs recordedtour) -Wl,-rpath-link,"$libdir"
# Each consumer is built for the library's machine (the target's, in a cross
# build) before it runs.
machine() { readelf -h "$1" | sed -n 's/^ *Machine: *//p'; }
same_machine() {
  [ "$(machine "$1")" = "$(machine "$libdir/librecordedtour.so.1")" ] \
    || { echo "$1 built for $(machine "$1"), the library for $(machine "$libdir/librecordedtour.so.1")"; exit 1; }
}
same_machine "$stage/consumer"
"${run[@]}" "$stage/consumer"

cmake -S "$consumer_cmake" -B "$stage/cmake-consumer" \
  -DCMAKE_PREFIX_PATH="$stage$prefix" -DCONSUMER_SOURCE="$consumer_c" >/dev/null
cmake --build "$stage/cmake-consumer" >/dev/null
same_machine "$stage/cmake-consumer/consumer"
"${run[@]}" "$stage/cmake-consumer/consumer"
