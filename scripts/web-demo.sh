#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# The web demo (scripts/demo.sh --web): installs what is missing, makes the
# development build of build-demo/ (its catalogue, recordings, temporary
# files and semaphore its own, under build-demo/root/), and serves the web
# page of examples/web with the recorded-tour CGI and the tour daemon on the
# simulated camera, as the current user on 127.0.0.1 and a free port (or
# --port N). It prints the page's address; Ctrl-C stops everything. Nothing
# on the host outside the checkout is changed, and the semaphore is removed
# from /dev/shm at the end.
#
#   scripts/web-demo.sh [--port N]
set -euo pipefail
cd "$(dirname "$0")/.."
port=
case "${1:-}" in
  --port) port=${2:?--port needs a number} ;;
  "") ;;
  *) echo "usage: $0 [--port N]" >&2; exit 2 ;;
esac
scripts/setup.sh

root=$PWD/build-demo/root
sem=recordedtour-demo
cmake -S . -B build-demo -DTOUR_BUILD_TESTS=OFF -DTOUR_BUILD_BENCH=OFF \
  -DTOUR_DEV_ETC_DIR="$root/etc/recordedtour" -DTOUR_DEV_TMP_DIR="$root/tmp" \
  -DTOUR_DEV_SEM_NAME="$sem" >/dev/null
jobs=$(nproc)
cmake --build build-demo -j "$((jobs < 8 ? jobs : 8))" --target tourctl example_tour_daemon \
  example_recordedtour_cgi example_sim_head_cgi >/dev/null

rm -rf "$root" && mkdir -p "$root/etc/recordedtour" "$root/tmp"
trap 'rm -f "/dev/shm/sem.$sem"' EXIT
# The programs under the names the page's server gives them.
bin=$root/bin
mkdir -p "$bin"
for program in tour_daemon recordedtour_cgi sim_head_cgi; do
  ln -s "$PWD/build-demo/examples/example_$program" "$bin/$program"
done
# The simulated status cache's store, and the head at home in it.
export STATUSCACHE_SIM_DIR=$root/statuscache
mkdir -p "$STATUSCACHE_SIM_DIR"
unset EVENTBUS_ADDRESS
build-demo/tools/tourctl/tourctl sim position 0 0 1000 >/dev/null

echo "web demo: catalogue $root/etc/recordedtour/recordedtour.conf, semaphore /dev/shm/sem.$sem"
echo "web demo: open the address below in a browser; Ctrl-C stops the daemon and the server"
examples/web/serve.sh "$bin" "$root/web" $port
