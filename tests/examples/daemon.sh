#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# examples/daemon with --seconds 1 on the simulated platform: a position is
# published into the stand-in status cache, the daemon records it for one
# second, stores and plays the recording; the stored recording and the
# catalogue are then checked, and examples/list lists the new tour.
#
#   daemon.sh <fixture work dir>
. "$(dirname "$0")/common.sh" "$1"
export STATUSCACHE_SIM_DIR=$DEV_ROOT/statuscache
mkdir -p "$STATUSCACHE_SIM_DIR"
tourctl sim position 1200 -350 4000 >/dev/null

# No catalogue yet: the daemon makes one, and its tour takes slot 0 with
# recording id 0.
out=$(timeout 30 "$EXAMPLES/tour_daemon" --seconds 1)
echo "$out"
check "daemon: its tour" "tour in slot 0, recording 0" "$(head -n1 <<< "$out")"
check "daemon: ten positions played" 10 "$(grep -c 'pan   1200  tilt   -350  zoom   4000' <<< "$out")"

recording=$etc/rectour0
check "recording: ten positions of 16 bytes" 160 "$(stat -c %s "$recording")"
check "recording: the published position, at rising times from the start" ok \
  "$(python3 - "$recording" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
rows = [struct.unpack_from("=4i", data, i) for i in range(0, len(data), 16)]
times = [r[3] for r in rows]
ok = all(r[:3] == (1200, -350, 4000) for r in rows) and times == sorted(times) \
    and times[0] >= 1 and times[-1] < 2000 and times[-1] - times[0] >= 800
print("ok" if ok else rows)
PY
)"
check "recording: the temporary file is gone" no "$([ -e "$DEV_ROOT/tmp/rectour0" ] && echo yes || echo no)"
check "catalogue: name" daemon "$(tourctl get 0 name)"
check "catalogue: status back to stopped" stopped "$(tourctl get 0 status)"
check "catalogue: camera" 1 "$(tourctl get 0 camera)"
check "catalogue: loop delay" 60 "$(tourctl get 0 loopdelay)"

# A second run takes the next slot and id.
check "second run: next slot" "tour in slot 1, recording 1" \
  "$(timeout 30 "$EXAMPLES/tour_daemon" --seconds 1 | head -n1)"

# The README's example lists both.
listed=$("$EXAMPLES/list_tours")
check "list_tours" 'slot 0: tour 0 "daemon", stopped, camera 1
slot 1: tour 1 "daemon", stopped, camera 1' "$listed"

# Without a head position the recording fails, and the tour is left stopped.
tourctl sim short-reads 1000 -1 >/dev/null
status=0
LD_PRELOAD=$SYSLOG_SHIM ASAN_OPTIONS=verify_asan_link_order=0 \
  timeout 30 "$EXAMPLES/tour_daemon" --seconds 1 > /dev/null 2> "$DEV_ROOT/stderr" || status=$?
check "no position: exit status" 1 "$status"
check "no position: reason" "tour_daemon: recording failed" "$(grep -v '^syslog' "$DEV_ROOT/stderr")"
check "no position: the poll gave up" 1 "$(grep -c 'syslog 4: Failed polling status cache 5 time in a row, giving up' "$DEV_ROOT/stderr")"
check "no position: tour stopped" stopped "$(tourctl get 2 status)"
finish
