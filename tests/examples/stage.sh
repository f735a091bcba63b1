#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# The examples' fixture: a development build of the library (its catalogue,
# temporary files and semaphore moved by the TOUR_DEV_* settings to <root>),
# installed into a staging directory as a package build does, and the
# examples built against that install the way a user's program is built,
# through pkg-config, as C99 with -Wall -Wextra -pedantic -Werror. Nothing is
# built or installed outside <work>.
#
#   stage.sh <source> <work> <root> <semaphore> <sanitize ON|OFF>
#
# Leaves <work>/env, a file of shell assignments for the tests: STAGE_BIN
# (the staged tourctl), STAGE_LIB, EXAMPLES (the built examples), DEV_ROOT,
# DEV_SEM and SYSLOG_SHIM.
set -euo pipefail
src=$1 work=$2 root=$3 sem=$4 sanitize=$5
jobs=${TOUR_TEST_JOBS:-2}
build=$work/dev-build stage=$work/stage examples=$work/bin
sanitize_flags=()
[ "$sanitize" = ON ] && sanitize_flags=(-fsanitize=address,undefined -fno-sanitize-recover=all)

# Incremental: the build tree stays between runs.
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DTOUR_BUILD_TESTS=OFF -DTOUR_BUILD_BENCH=OFF -DTOUR_SANITIZE="$sanitize" \
  -DTOUR_DEV_ETC_DIR="$root/etc/recordedtour" -DTOUR_DEV_TMP_DIR="$root/tmp" \
  -DTOUR_DEV_SEM_NAME="$sem" >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
rm -rf "$stage" && DESTDIR=$stage cmake --install "$build" >/dev/null

libdir=$(dirname "$(find "$stage" -name 'librecordedtour.so.1' | head -n1)")
export PKG_CONFIG_PATH="$libdir/pkgconfig"
mkdir -p "$examples"
# example <program> <pkg-config modules> <sources under examples/>...
example() {
  local program=$1 modules=$2
  shift 2
  # The run path makes the examples find the staged library and, since it is
  # an RPATH rather than a RUNPATH, the platform libraries it needs in turn,
  # also when a web server starts them with an environment of its own.
  gcc -std=c99 -Wall -Wextra -pedantic -Werror "${sanitize_flags[@]}" \
    "${@/#/$src/examples/}" -o "$examples/$program" \
    $(pkg-config --cflags --libs $modules) \
    -Wl,--disable-new-dtags,-rpath,"$libdir"
}
example recordedtour_cgi recordedtour cgi/recordedtour_cgi.c
example list_tours recordedtour list/list_tours.c
# The daemon and the web page's head controls drive the simulated head.
example tour_daemon "recordedtour statuscache" daemon/tour_daemon.c daemon/session.c \
  daemon/control.c daemon/commands.c daemon/sim_head.c
example sim_head_cgi "recordedtour statuscache" web/sim_head_cgi.c daemon/sim_head.c
# The tests' stand-in for the system log (see syslog_stderr.c).
gcc -shared -fPIC -Wall -Wextra -Werror "$(dirname "$0")/syslog_stderr.c" -o "$work/syslog_stderr.so"
# A built example must load the staged library, not another one.
lib=$(ldd "$examples/recordedtour_cgi" | awk '$1 == "librecordedtour.so.1" {print $3}')
[ "$(realpath "$lib")" = "$(realpath "$libdir/librecordedtour.so.1")" ] \
  || { echo "the CGI loads librecordedtour.so.1 from '$lib', not from $libdir"; exit 1; }

cat > "$work/env" <<ENV
STAGE_BIN=$(dirname "$(find "$stage" -path '*/bin/tourctl' -type f | head -n1)")
STAGE_LIB=$libdir
EXAMPLES=$examples
DEV_ROOT=$root
DEV_SEM=$sem
SYSLOG_SHIM=$work/syslog_stderr.so
ENV
echo "examples built against the staged install in $stage"
