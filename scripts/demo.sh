#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# The main job: installs what is missing, builds a development build whose
# catalogue directory, temporary directory and semaphore are its own (inside
# build-demo/), runs the narrated demo, tools/demo/tour_demo (a tour recorded
# and played on the simulated platform, every step narrated; a development
# program, never installed), then a short tourctl session, command by
# command. Nothing on the host outside the checkout is changed: the
# build's library, the demo and tourctl know only build-demo/root/, the simulated status
# cache and event bus live there too, and the semaphore is removed from
# /dev/shm at the end.
#
#   scripts/demo.sh          the narrated demo and the session
#   scripts/demo.sh --web    the web page on the simulated camera instead
#                            (scripts/web-demo.sh, docs/demo.md)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --web ]; then
  exec scripts/web-demo.sh "${@:2}"
fi
scripts/setup.sh

# The preset demo of CMakePresets.json sets these paths and this name.
root=$PWD/build-demo/root
sem=recordedtour-demo
cmake --preset demo >/dev/null
jobs=$(nproc)
cmake --build --preset demo -j "$((jobs < 8 ? jobs : 8))" >/dev/null
rm -rf "$root" && mkdir -p "$root/etc/recordedtour" "$root/tmp"
trap 'rm -f "/dev/shm/sem.$sem"' EXIT
# The simulated status cache's store; the event bus stays inside each process
# until the session below starts a message bus of its own.
export STATUSCACHE_SIM_DIR=$root/statuscache
unset EVENTBUS_ADDRESS

tourctl=build-demo/tools/tourctl/tourctl
demo=build-demo/tools/demo/tour_demo
say() { printf '\n# %s\n' "$*"; }
run() {
  echo "\$ tourctl $*"
  local rc=0
  "$tourctl" "$@" 2>&1 || rc=$?
  [ "$rc" -eq 0 ] || echo "(exit status $rc)"
}

echo "\$ tour_demo"
"$demo"

say "What the demo left: its tour in the catalogue and its recording in storage. Both are removed for the session below."
run list
run recording ls
run delete 0
run recording rm 0

printf '\n\n# A tourctl session, command by command: catalogue %s,\n' \
  "$root/etc/recordedtour/recordedtour.conf"
echo "# semaphore /dev/shm/sem.$sem (removed at the end)"

say "A fresh catalogue: ten free slots, each with the keys name, status, id, camera, loopdelay."
run init
run check

say "Three tours. Each gets the first free slot and, unless asked, the lowest free recording id."
run create --name Morning --camera 2
run create --name Evening --status playing
run create --id 42 --name Harbour --camera 3
run list

say "Values are read and written one at a time; every change is on disk at once."
run set 1 loopdelay 90
run get 1 loopdelay
run show 1

say "The operations refuse what would break the catalogue:"
run create --id 42 --name Twin
run set 1 camera left
run get 12 name

say "A tour is freed by delete; a slot with an id but no name, status or camera is half-filled."
run delete 0
run set 5 id 7
run list --all
run check
run delete 5

say "init does not replace a catalogue that holds tours unless --force is given."
run init

say "The catalogue file itself:"
sed -n '/^\[recordedtour1\]/,/^$/p' "$root/etc/recordedtour/recordedtour.conf"

say "The simulated status cache: a position published by one process and read through the library by others, also over two failed reads."
run sim position 1200 -350 4000
run position
run sim short-reads 2 0
run position

say "The simulated event bus: events published by tourctl processes and seen through the library's callbacks by a watching one, over a private message bus inside build-demo/."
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
