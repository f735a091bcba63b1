#!/usr/bin/env bash
# The main job: installs what is missing, builds a development build whose
# catalogue directory, temporary directory and semaphore are its own (inside
# build-demo/), and runs a short tourctl session against it. Nothing on the
# host outside the checkout is changed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

root=$PWD/build-demo/root
sem=recordedtour-demo.$$
cmake -S . -B build-demo -DTOUR_BUILD_TESTS=OFF -DTOUR_BUILD_BENCH=OFF \
  -DTOUR_DEV_ETC_DIR="$root/etc/recordedtour" -DTOUR_DEV_TMP_DIR="$root/tmp" \
  -DTOUR_DEV_SEM_NAME="$sem" >/dev/null
cmake --build build-demo -j "$(nproc)" >/dev/null
rm -rf "$root" && mkdir -p "$root/etc/recordedtour" "$root/tmp"
trap 'rm -f "/dev/shm/sem.$sem"' EXIT

tourctl=build-demo/tools/tourctl/tourctl
run() { echo "\$ tourctl $*"; "$tourctl" "$@" || echo "(exit $?)"; echo; }
run --help

# The simulated event bus: events published by tourctl processes and seen
# through the library's callbacks by a watching one, over a private message
# bus inside build-demo/.
mkdir -p "$root/eventbus"
mapfile -t bus < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 \
  --address="unix:dir=$root/eventbus" 2>/dev/null)
export EVENTBUS_ADDRESS=${bus[0]}
trap 'rm -f "/dev/shm/sem.$sem"; kill "${bus[1]}" 2>/dev/null || true' EXIT
mkfifo "$root/eventbus/watch"
echo "\$ tourctl events watch --channel 3 --count 3 &"
"$tourctl" events watch --channel 3 --count 3 >"$root/eventbus/watch" &
exec 3<"$root/eventbus/watch"
read -r -t 30 -u 3 line && echo "$line"   # subscribed
run sim event owner 12 ptz-ui
run sim event preset 3 1 5
run sim event preset 3 1 -1
run sim event move 3 1
for _ in 1 2 3; do read -r -t 30 -u 3 line && echo "watch: $line"; done
wait
