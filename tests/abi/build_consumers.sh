#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Builds the C99 consumer against an installed tree <root><prefix> (a staged
# install or unpacked packages; prefix /usr unless given), once through
# pkg-config and once through find_package(RecordedTour), runs both, and
# checks that each is built for the library's machine and loads the tour
# library of that tree and no other. When the tree holds the stand-in
# platform libraries (a build for the simulated platform), it checks that
# their headers lie in a folder of their own, <includedir>/tourplatform-sim,
# and builds and runs platform_consumer.c through their pkg-config modules,
# and ptzsim_consumer.c through the PTZ head simulator's. In a cross build
# the suite sets CC,
# PKG_CONFIG, PKG_CONFIG_LIBDIR and CMAKE_TOOLCHAIN_FILE to the target's, and
# the consumers run through $TOUR_TEST_EMULATOR.
set -euo pipefail
root=$1 consumer_c=$2 consumer_cmake=$3 work=$4 prefix=${5:-/usr}
pkg_config=${PKG_CONFIG:-pkg-config}
run=(${TOUR_TEST_EMULATOR:-})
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
  "$pkg_config" --exists "$m" || { echo "platform module $m not found"; exit 1; }
done

machine() { readelf -h "$1" | sed -n 's/^ *Machine: *//p'; }
# Built for the library's machine; natively, ldd also shows which library it
# loads (ldd cannot follow a foreign program).
check_consumer() {
  [ "$(machine "$1")" = "$(machine "$libdir/librecordedtour.so.1")" ] \
    || { echo "$1 built for $(machine "$1"), the library for $(machine "$libdir/librecordedtour.so.1")"; exit 1; }
  [ ${#run[@]} -eq 0 ] || return 0
  local lib
  lib=$(ldd "$1" | awk '$1 == "librecordedtour.so.1" {print $3}')
  [ "$(realpath "$lib")" = "$(realpath "$libdir/librecordedtour.so.1")" ] \
    || { echo "$1 loads librecordedtour.so.1 from '$lib', not from $libdir"; exit 1; }
}

# -rpath-link: a cross linker does not look in LD_LIBRARY_PATH for the
# libraries that librecordedtour.so needs in turn.
"${CC:-gcc}" -std=c99 -Wall -Wextra -pedantic -Werror "$consumer_c" -o "$work/consumer" \
  $("$pkg_config" --cflags --libs recordedtour) -Wl,-rpath-link,"$libdir"
check_consumer "$work/consumer"
"${run[@]}" "$work/consumer"

cmake -S "$consumer_cmake" -B "$work/cmake-consumer" \
  -DCMAKE_PREFIX_PATH="$root$prefix" -DCONSUMER_SOURCE="$consumer_c" >/dev/null
cmake --build "$work/cmake-consumer" >/dev/null
check_consumer "$work/cmake-consumer/consumer"
"${run[@]}" "$work/cmake-consumer/consumer"

# The stand-ins' headers have generic names (eventbus.h, statuscache.h), so
# they stay out of <includedir> itself: every header of the tree lies in a
# folder of its own, and the stand-ins' pkg-config modules point into theirs.
modules=$(sed -n 's/^Requires.private://p' "$libdir/pkgconfig/recordedtour.pc")
for m in $modules; do
  [ -e "$libdir/pkgconfig/$m.pc" ] || exit 0 # the device's own platform libraries
done
includedir=$root$prefix/include
loose=$(find "$includedir" -maxdepth 1 -type f -printf '%f\n')
[ -z "$loose" ] || { echo "headers directly in $includedir: $loose"; exit 1; }
for h in eventbus.h eventbus_sim.h statuscache.h statuscache_sim.h; do
  [ -f "$includedir/tourplatform-sim/$h" ] || { echo "missing $includedir/tourplatform-sim/$h"; exit 1; }
done
for m in $modules; do
  cflags=$("$pkg_config" --cflags-only-I "$m") found=
  for flag in $cflags; do
    [ "$(realpath -m "${flag#-I}")" = "$(realpath "$includedir/tourplatform-sim")" ] && found=1
  done
  [ -n "$found" ] || { echo "pkg-config --cflags $m gives '$cflags', not the stand-ins' folder"; exit 1; }
done
"${CC:-gcc}" -std=c99 -Wall -Wextra -pedantic -Werror "$(dirname "$consumer_c")/platform_consumer.c" \
  -o "$work/platform-consumer" $("$pkg_config" --cflags --libs $modules) -Wl,-rpath-link,"$libdir"
mkdir -p "$work/statuscache"
(unset EVENTBUS_ADDRESS; STATUSCACHE_SIM_DIR=$work/statuscache "${run[@]}" "$work/platform-consumer")

# The PTZ head simulator, through its own module alone: its header lies
# beside the stand-ins', and its module brings the event bus with it.
[ -f "$includedir/tourplatform-sim/ptzsim.h" ] || { echo "missing $includedir/tourplatform-sim/ptzsim.h"; exit 1; }
"${CC:-gcc}" -std=c99 -Wall -Wextra -pedantic -Werror "$(dirname "$consumer_c")/ptzsim_consumer.c" \
  -o "$work/ptzsim-consumer" $("$pkg_config" --cflags --libs ptzsim) -Wl,-rpath-link,"$libdir"
(unset EVENTBUS_ADDRESS; STATUSCACHE_SIM_DIR=$work/statuscache "${run[@]}" "$work/ptzsim-consumer")
