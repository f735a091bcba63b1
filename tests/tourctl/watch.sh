#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# tourctl events watch in one process sees the events that tourctl sim event
# publishes from others, through a private message bus.
set -euo pipefail
# In a cross build tourctl runs through $TOUR_TEST_EMULATOR (empty natively).
tourctl=$1
command -v dbus-daemon >/dev/null || { echo "SKIPPED: no dbus-daemon (package dbus-daemon)"; exit 77; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/tourctl-events-XXXXXX")
daemon= watch=
trap 'kill $daemon $watch 2>/dev/null; rm -rf "$dir"' EXIT
mkfifo "$dir/address" "$dir/watch"

# The limits of read -t only keep a broken build from hanging.
dbus-daemon --session --nofork --print-address=1 --address="unix:dir=$dir" \
  >"$dir/address" 2>/dev/null &
daemon=$!
exec 3<"$dir/address"
read -r -t 60 -u 3 EVENTBUS_ADDRESS
export EVENTBUS_ADDRESS

${TOUR_TEST_EMULATOR:-} "$tourctl" events watch --channel 3 --channel 11 --count 6 >"$dir/watch" &
watch=$!
exec 4<"$dir/watch"
read -r -t 60 -u 4 ready
[ "$ready" = "# watching the control queue and, on channel 3 11, presets and movement" ] \
  || { echo "watch said: $ready"; exit 1; }

${TOUR_TEST_EMULATOR:-} "$tourctl" sim event preset 4 1          # a channel not watched
${TOUR_TEST_EMULATOR:-} "$tourctl" sim event preset 3 2 -1       # dropped: token -1
${TOUR_TEST_EMULATOR:-} "$tourctl" sim event owner 4294967297 ptz-ui
${TOUR_TEST_EMULATOR:-} "$tourctl" sim event preset 11 2
${TOUR_TEST_EMULATOR:-} "$tourctl" sim event move 3 -1
${TOUR_TEST_EMULATOR:-} "$tourctl" sim event preset 3 4
${TOUR_TEST_EMULATOR:-} "$tourctl" sim event move 11 0
${TOUR_TEST_EMULATOR:-} "$tourctl" sim event owner 2 last      # after any second copy

# Two channels watched: each preset or movement event reaches the library
# through its own channel's subscription alone, and its callback once.
expected=("owner token=1 owner=ptz-ui" "preset channel=11 on_preset=2"
  "move channel=3 is_moving=1" "preset channel=3 on_preset=4" "move channel=11 is_moving=0"
  "owner token=2 owner=last")
for want in "${expected[@]}"; do
  read -r -t 60 -u 4 line || { echo "missing: $want"; exit 1; }
  # Each line starts with the time.
  [[ "$line" =~ ^[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}\ (.*)$ ]] && [ "${BASH_REMATCH[1]}" = "$want" ] \
    || { echo "expected '$want', got '$line'"; exit 1; }
done
wait "$watch"
watch=
echo "watch saw the events"
