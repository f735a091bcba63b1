#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# The tour daemon's protocol, command by command, on the simulated platform:
# a table of command lines and the reply each must get, in the order that
# takes the daemon through every state (idle, recording, playing); then
# what a client may do wrong (a line cut off by a disconnect, a command
# whose reply is not read, lines too long or not text), a second daemon on
# the same socket, SIGTERM during a recording (stored whole), and a restart
# after SIGKILL (the statuses it left are reset, its socket replaced).
#
#   daemon_protocol.sh <examples' fixture work dir>
. "$(dirname "$0")/../examples/common.sh" "$1"
here=$(dirname "$0")
export STATUSCACHE_SIM_DIR=$DEV_ROOT/statuscache
mkdir -p "$STATUSCACHE_SIM_DIR"
sock=$DEV_ROOT/run/tour_daemon.sock
ask() { python3 "$here/daemon_client.py" "$sock" "$@"; }
# tourctl as common.sh defines it, for a shell of its own.
tourctl_alone=". '$1/env'; $(declare -f tourctl); tourctl"
head_at() { tourctl sim position "$@" >/dev/null; }
recording_rows() { # the positions of a stored recording, one "pan tilt zoom ms" a line
  python3 -c '
import struct, sys
data = open(sys.argv[1], "rb").read()
if len(data) % 16: print("partial", len(data))
for i in range(0, len(data) - len(data) % 16, 16): print(*struct.unpack_from("=4i", data, i))
' "$1"
}

daemon=
start_daemon() {
  LD_PRELOAD=$SYSLOG_SHIM ASAN_OPTIONS=verify_asan_link_order=0 \
    "$EXAMPLES/tour_daemon" --socket "$sock" > "$DEV_ROOT/daemon.out" 2> "$DEV_ROOT/daemon.err" &
  daemon=$!
  for _ in $(seq 200); do
    grep -q '^tour_daemon: listening' "$DEV_ROOT/daemon.out" 2>/dev/null && return 0
    kill -0 "$daemon" 2>/dev/null || break
    sleep 0.05
  done
  echo "the daemon did not start:"; cat "$DEV_ROOT/daemon.out" "$DEV_ROOT/daemon.err"
  exit 1
}
trap 'kill -9 "$daemon" 2>/dev/null || true; rm -f "/dev/shm/sem.$DEV_SEM"' EXIT

tourctl init >/dev/null
tourctl create --name Harbour >/dev/null   # slot 0, id 0
tourctl create --name Pier >/dev/null      # slot 1, id 1
head_at 100 200 3000
start_daemon
check "listening: socket made, its user's only" "srw-------" "$(stat -c %A "$sock")"

# step <command line> <expected reply, an extended regular expression>
step() {
  local reply
  reply=$(ask "$1\n")
  if [[ $reply =~ ^$2$ ]]; then check "$1" ok ok; else check "$1" "$2" "$reply"; fi
}

step 'state' 'OK idle'
step 'record start 0' 'OK recording 0'
check "recording: published" recording "$(tourctl get 0 status)"
# The head moves during the recording: three positions, 0.4 s each.
sleep 0.4; head_at 500 600 3500
sleep 0.4; head_at 900 1000 4000
sleep 0.4
step 'state' 'OK recording 0 [1-9][0-9]*'
step 'record start 0' 'ERR this tour is being recorded'
step 'record start 1' 'ERR another tour is being recorded'
step 'play 1' 'ERR another tour is being recorded'
step 'delete 0' 'ERR this tour is being recorded'
step 'record stop' 'OK stored 0 [1-9][0-9]*'
step 'record stop' 'ERR no recording is under way'
check "stored: status" stopped "$(tourctl get 0 status)"
check "stored: the temporary file is gone" no "$([ -e "$DEV_ROOT/tmp/rectour0" ] && echo yes || echo no)"
rows=$(recording_rows "$DEV_ROOT/etc/recordedtour/rectour0")
check "stored: the head's three positions in order, nothing else" "100 200 3000
500 600 3500
900 1000 4000" "$(cut -d' ' -f1-3 <<< "$rows" | uniq)"
check "stored: rising times" ok "$(cut -d' ' -f4 <<< "$rows" | sort -n -c && echo ok)"

step 'play 1' 'ERR the tour has no recording'
head_at 0 0 1000
step 'play 0' 'OK playing 0 [1-9][0-9]*'
check "playing: published" playing "$(tourctl get 0 status)"
# The daemon drives the head through the recording: what the status cache
# shows, sampled as it plays, is the recording's positions in order. The
# sampler is started through env, so that under valgrind it is not traced
# and keeps up with the playback.
seen=$(for _ in $(seq 30); do
         /usr/bin/env bash -c "$tourctl_alone position"; sleep 0.05
       done | uniq)
check "playing: the head replays the positions in order" ok \
  "$(python3 -c '
import sys
want = ["100 200 3000", "500 600 3500", "900 1000 4000"]
seen = [" ".join(l.split()[1::2]) for l in sys.stdin.read().splitlines()]
seen = [s for s in seen if s in want]
print("ok" if seen == sorted(set(seen), key=want.index) and len(seen) >= 2 else seen)
' <<< "$seen")"
step 'state' 'OK playing 0 [0-9]+ [1-9][0-9]*'
step 'record start 1' 'ERR another tour is playing'
step 'play 0' 'ERR this tour is playing'
step 'stop' 'OK stopped'
check "stopped: published" stopped "$(tourctl get 0 status)"
step 'state' 'OK idle'
step 'stop' 'OK stopped'

while IFS='|' read -r line reply; do step "$line" "$reply"; done <<'TABLE'
rename 1 Quay|OK renamed 1
rename 1 two words|ERR bad name
rename 1 abcdefghijklmnopqrstuvwxyz0123456|ERR bad name
rename 7 Quay|ERR no such tour
delete 7|ERR no such tour
record start 01|ERR bad tour number
record start -1|ERR bad tour number
record start +1|ERR bad tour number
record start 2147483648|ERR bad tour number
record start 2147483647|ERR no such tour
record start|ERR unknown command
record|ERR unknown command
play|ERR unknown command
play 0 0|ERR unknown command
stop now|ERR unknown command
STATE|ERR unknown command
frobnicate|ERR unknown command
|ERR unknown command
TABLE
check "rename: the catalogue's name" Quay "$(tourctl get 1 name)"

# Lines that are not commands: control characters, a line too long (the
# client is then dropped), and two lines in one write, answered in order.
check "a control character" "ERR malformed line" "$(ask 'st\x01ate\n')"
check "a CR LF line end" "OK idle" "$(ask 'state\r\n')"
long=$(printf 'x%.0s' $(seq 200))
check "a line too long: refused and dropped" "ERR line too long" "$(ask "$long\nstate\n")"
check "two lines in one write" "OK idle
OK stopped" "$(ask 'state\nstop\n')"

# A client that goes away in the middle of a line has sent nothing; one
# that goes away before its reply has had its command carried out.
ask 'record sta' --close
check "cut off mid-line: nothing done" "OK idle" "$(ask 'state\n')"
ask 'record start 1\n' --close
sleep 0.3
check "gone before the reply: still carried out" "OK recording 1" "$(ask 'state\n' | cut -d' ' -f1-3)"
step 'record stop' 'OK stored 1 [1-9][0-9]*'
step 'delete 1' 'OK deleted 1'
check "deleted: slot free" "" "$(tourctl get 1 id 2>/dev/null || true)"
check "deleted: its recording too" no "$([ -e "$DEV_ROOT/etc/recordedtour/rectour1" ] && echo yes || echo no)"

# One daemon per socket.
status=0
LD_PRELOAD=$SYSLOG_SHIM ASAN_OPTIONS=verify_asan_link_order=0 \
  timeout 10 "$EXAMPLES/tour_daemon" --socket "$sock" > /dev/null 2> "$DEV_ROOT/second.err" || status=$?
check "a second daemon: refused" "1 tour_daemon: another daemon listens on $sock" \
  "$status $(head -n1 "$DEV_ROOT/second.err")"
step 'state' 'OK idle'

# SIGTERM during a recording: stored whole, stopped, socket removed.
cp "$DEV_ROOT/etc/recordedtour/rectour0" "$DEV_ROOT/earlier"
head_at 0 0 1000
step 'record start 0' 'OK recording 0'
sleep 0.5
before=$(ask 'state\n' | cut -d' ' -f4)
kill -TERM "$daemon"
status=0; wait "$daemon" || status=$?
check "SIGTERM: exit status" 0 "$status"
check "SIGTERM: said so" "tour_daemon: stopped" "$(grep -x 'tour_daemon: stopped' "$DEV_ROOT/daemon.out")"
check "SIGTERM: socket removed" no "$([ -e "$sock" ] && echo yes || echo no)"
check "SIGTERM: status" stopped "$(tourctl get 0 status)"
check "SIGTERM: no temporary file" no "$([ -e "$DEV_ROOT/tmp/rectour0" ] && echo yes || echo no)"
rows=$(recording_rows "$DEV_ROOT/etc/recordedtour/rectour0")
check "SIGTERM: the new recording, whole: at least the positions taken before" ok \
  "$( (cmp -s "$DEV_ROOT/earlier" "$DEV_ROOT/etc/recordedtour/rectour0" && echo "the earlier one") ||
      { [ "$(wc -l <<< "$rows")" -ge "$before" ] && ! grep -q partial <<< "$rows" &&
        [ "$(cut -d' ' -f1-3 <<< "$rows" | sort -u)" = "0 0 1000" ] && echo ok; } || echo "$rows")"
check "SIGTERM: nothing logged" "" "$(grep -v '^syslog [56]' "$DEV_ROOT/daemon.err" || true)"

# SIGKILL leaves a status and a socket behind; the next daemon clears both.
start_daemon
step 'play 0' 'OK playing 0 [1-9][0-9]*'
kill -KILL "$daemon"; wait "$daemon" 2>/dev/null || true
check "SIGKILL: status left behind" playing "$(tourctl get 0 status)"
start_daemon
check "restart: the status reset" stopped "$(tourctl get 0 status)"
step 'state' 'OK idle'
kill -TERM "$daemon"; wait "$daemon" || true
finish
