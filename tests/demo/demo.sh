#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# The narrated demo on its sandboxed build: the whole road runs and says what
# it did, and what it says is what is on disk. Each step's key line is
# asserted, the stored recording is decoded and compared with the played
# positions, the list response goes through xmllint, and a second run finds
# the catalogue of the first; the sandboxed tourctl reads back what the demo
# left. Nothing here depends on how long a step takes.
#
#   demo.sh SANDBOXED_DEMO SANDBOXED_TOURCTL XMLLINT [SHIPPED_DEMO]
# SHIPPED_DEMO, given only for a build with the fixed paths, must refuse.
set -uo pipefail
# In a cross build the tools run through $TOUR_TEST_EMULATOR (empty natively).
demo=$1 tourctl=$2 xmllint=$3 shipped=${4:-}

root=$(mktemp -d "${TMPDIR:-/tmp}/tour-demo.XXXXXX")
sem="tour-demo.$$.$RANDOM"
export TOURCTL_SANDBOX_ETC_DIR=$root/etc TOURCTL_SANDBOX_TMP_DIR=$root/tmp \
  TOURCTL_SANDBOX_SEM=$sem STATUSCACHE_SIM_DIR=$root/statuscache
unset EVENTBUS_ADDRESS # the bus stays inside the demo's process
trap 'rm -rf "$root"; rm -f "/dev/shm/sem.$sem"' EXIT
mkdir -p "$root/etc" "$root/tmp"

source "$(dirname "${BASH_SOURCE[0]}")/../harness/assert.sh"
has() { grep -qF -- "$2" "$1" || fail "$(basename "$1"): no line with '$2'"; }
# The line number of the first line holding TEXT after line AFTER (0 if none).
line_of() { awk -v after="$3" -v text="$2" 'NR > after && index($0, text) { print NR; exit }' "$1" | grep . || echo 0; }

run_demo() { # run_demo OUT ARGS...; $demo_env (an env command line) may precede the tool
  local out=$1; shift
  ${demo_env:-} ${TOUR_TEST_EMULATOR:-} "$demo" "$@" >"$out" 2>"$out.err"
  local rc=$?
  [ "$rc" = 0 ] || fail "demo $*: exit $rc: $(cat "$out.err")"
  # The library logs nothing on this road; the sandboxed demo would print it.
  [ ! -s "$out.err" ] || fail "demo $*: stderr: $(cat "$out.err")"
}

# --- the first run: a fresh catalogue, recording id 0 in slot 0 ----------------
out=$root/first
run_demo "$out" --seconds 1 --rate 10 --name Harbour
has "$out" "status cache  $root/statuscache"
has "$out" "event bus     private to this process"
has "$out" "catalogue     $root/etc/recordedtour.conf, semaphore $sem"
has "$out" "no catalogue yet: recordedtour_catalogue_generate writes one of 10 free slots"
has "$out" "recordedtour_catalogue_create_tour: slot 0, recording id 0, with its name, status, camera and loop delay in one rewrite"
has "$out" "slot 0 is in use: id 0, name Harbour, status stopped, camera 1, loop delay 60"
has "$out" "get_mmap_of_new_file: $root/tmp/rectour0, 160 bytes (10 positions of 16 bytes)"
has "$out" "10 positions written through the map"
has "$out" "recorded_tour_file_copy: $root/etc/rectour0 holds 160 bytes"
has "$out" "remove_recorded_temp_file: $root/tmp/rectour0 is gone"
has "$out" "get_mmap_of_existing_file: recording 0, 160 bytes read-only, 10 positions"
has "$out" "ptzsim_head_place: status cache PTZ_POSITION_IS0: pan 0 tilt 0 zoom 1000, at preset 1"
has "$out" "events seen through the callbacks: 2 ControlQueue, 2 PTZPresets, 4 Move"

# The statuses in the order the road publishes them, each read back from the
# catalogue, and the events where the PTZ control publishes them.
at=0
for want in "event: PTZPresets      channel 1, on_preset 1" \
  "status=recording" "event: ControlQueue    owner recordedtour, configuration token 1" \
  "event: PTZPresets      channel 1, on_preset 0" "event: Move            channel 1, is_moving 1" \
  "event: Move            channel 1, is_moving 0" "status=stopped" "HTTP/1.0 200 OK" \
  "status=playing" "event: Move            channel 1, is_moving 1" \
  "event: Move            channel 1, is_moving 0" "status=stopped" \
  "event: ControlQueue    owner operator, configuration token 1" "== 8. Done"; do
  next=$(line_of "$out" "$want" "$at")
  [ "$next" -gt 0 ] || { fail "no '$want' after line $at"; break; }
  at=$next
done

# What is left on disk: the tour, stopped; the recording; no temporary file.
[ "$(${TOUR_TEST_EMULATOR:-} "$tourctl" get 0 status 2>&1)" = stopped ] || fail "slot 0 is not stopped"
[ "$(${TOUR_TEST_EMULATOR:-} "$tourctl" get 0 name 2>&1)" = Harbour ] || fail "slot 0 is not named"
[ "$(stat -c %s "$root/etc/rectour0" 2>/dev/null)" = 160 ] || fail "rectour0 is not 160 bytes"
[ ! -e "$root/tmp/rectour0" ] || fail "the temporary file is still there"

# The recording holds the positions that were polled from the simulated head,
# whose sweep ties zoom and tilt to pan (pan 9p, tilt 3 min(p, 1000 - p),
# zoom 1000 + 3p), with growing time offsets; playback shows exactly them.
od -An -v -t d4 -w16 "$root/etc/rectour0" >"$root/decoded"
[ "$(wc -l <"$root/decoded")" = 10 ] || fail "rectour0 does not hold 10 positions"
awk 'NR > 1 && $4 <= last { bad = 1 } { last = $4; p = $1 / 9
       t = 3 * (p <= 500 ? p : 1000 - p)
       if ($1 % 9 != 0 || $2 != t || $3 != 1000 + 3 * p) bad = 1 }
     END { exit bad }' "$root/decoded" || fail "the recording is not the head's sweep: $(cat "$root/decoded")"
play=$(line_of "$out" "get_mmap_of_existing_file" 0)
sed -n "$((play + 1)),\$p" "$out" | grep -E '^  \+[0-9]+\.[0-9]{3} s' |
  awk '{ split($1, t, "."); ms = substr(t[1], 2) * 1000 + t[2]; print $4, $6, $8, ms }' \
    >"$root/played"
awk '{ print $1, $2, $3, $4 }' "$root/decoded" | cmp -s - "$root/played" ||
  fail "playback is not the recording: $(paste "$root/decoded" "$root/played")"

# The list response, printed as sent: a status line, a Content-Length that
# is the body's length, and a body that xmllint parses, listing the tour.
list_response() { # list_response OUT: the printed response, CR LF kept
  awk '/^HTTP\/1\.0 /, /^<\?xml/' "$1"
}
list_response "$out" >"$root/response"
[ "$(head -n1 "$root/response")" = $'HTTP/1.0 200 OK\r' ] ||
  fail "the list response's status line: $(head -n1 "$root/response")"
grep -E '^<\?xml' "$out" | tr -d '\n' >"$root/body"
length=$(sed -n 's/^Content-Length: \([0-9]*\)\r$/\1/p' "$root/response")
[ "$length" = "$(stat -c %s "$root/body")" ] ||
  fail "Content-Length ${length:-missing}, the body has $(stat -c %s "$root/body") bytes"
"$xmllint" --noout "$root/body" || fail "the list response's body is not well-formed"
grep -qF '<RecordingId>0</RecordingId><NiceName>Harbour</NiceName><Status>stopped</Status>' \
  "$root/body" || fail "the list response lacks the tour: $(cat "$root/body")"
# The length the builder gave is that of the whole response as printed.
has "$out" "tour_cgi_http_generate_list_success_message: $(($(wc -c <"$root/response") - 1)) bytes"
has "$out" "of schema version 1.0 listing 1 tour;"

# --- a second run: the catalogue is there, the next slot and id are taken ------
# Without STATUSCACHE_SIM_DIR the demo makes a store of its own beside its
# temporary recordings and removes it; the user's default store (here inside
# the sandbox, should that fail) stays untouched.
out=$root/second
demo_env="env -u STATUSCACHE_SIM_DIR XDG_RUNTIME_DIR=$root/runtime HOME=$root/home"
run_demo "$out" --seconds 1 --rate 5 --name Pier
demo_env=
has "$out" "status cache  $root/tmp/statuscache-demo (removed at the end"
[ ! -e "$root/tmp/statuscache-demo" ] || fail "the demo's own store is left"
[ ! -e "$root/runtime" ] && [ ! -e "$root/home" ] || fail "the default store was used"
has "$out" "recordedtour_catalogue_generate: the catalogue loads and holds tours, so it stays as it is"
has "$out" "recordedtour_catalogue_create_tour: slot 1, recording id 1,"
has "$out" "of schema version 1.0 listing 2 tours;"
list_response "$out" | grep -qF '<RecordingId>1</RecordingId><NiceName>Pier</NiceName><Status>stopped</Status>' ||
  fail "the second list response lacks the tour Pier"
[ "$(stat -c %s "$root/etc/rectour1" 2>/dev/null)" = 80 ] || fail "rectour1 is not 5 positions"
[ "$(stat -c %s "$root/etc/rectour0")" = 160 ] || fail "rectour0 changed"

# --- a road cut short: no temporary directory, so no recording can start ------
# The demo fails with the library's message and its own, and leaves the tour
# it made stopped rather than recording.
TOURCTL_SANDBOX_TMP_DIR=$root/no-such-dir ${TOUR_TEST_EMULATOR:-} "$demo" --seconds 1 >"$root/cut" 2>"$root/cut.err"
rc=$?
[ "$rc" = 1 ] || fail "demo without a temporary directory: exit $rc"
grep -qF "log 3: Failed opening file" "$root/cut.err" || fail "no library message: $(cat "$root/cut.err")"
grep -qF "tour_demo: cannot start recording 2" "$root/cut.err" || fail "no demo message: $(cat "$root/cut.err")"
has "$root/cut" "status=recording"
[ "$(${TOUR_TEST_EMULATOR:-} "$tourctl" get 2 status 2>&1)" = stopped ] || fail "the cut-short tour is not stopped"
${TOUR_TEST_EMULATOR:-} "$tourctl" delete 2 >/dev/null || fail "cannot delete the cut-short tour"

# --- wrong command lines --------------------------------------------------------
# Each refused with exit status 2 and the reason, before anything is made.
while IFS='|' read -r args want; do
  eval "set -- $args"
  ${TOUR_TEST_EMULATOR:-} "$demo" "$@" >/dev/null 2>"$root/err"
  rc=$?
  [ "$rc" = 2 ] || fail "demo $args: exit $rc, expected 2"
  grep -q '^tour_demo: ' "$root/err" && grep -qF -- "$want" "$root/err" ||
    fail "demo $args: $(cat "$root/err"), expected '$want'"
done <<'CASES'
--seconds 0|--seconds 0 is out of range (1 to 60)
--seconds 61|--seconds 61 is out of range (1 to 60)
--rate 51|--rate 51 is out of range (1 to 50)
--rate x|(try tour_demo --help)
--seconds|(try tour_demo --help)
--name two\ words|--name must be one word of 1 to 31 printable ASCII characters
--name $'a\e[2Jb'|--name must be one word of 1 to 31 printable ASCII characters
--name ''|--name must be one word of 1 to 31 printable ASCII characters
--name abcdefghijklmnopqrstuvwxyz012345|--name must be one word of 1 to 31 printable ASCII characters
extra|unexpected argument 'extra'
CASES
[ "$(${TOUR_TEST_EMULATOR:-} "$tourctl" list | wc -l)" = 3 ] || fail "a refused demo made a tour: $(${TOUR_TEST_EMULATOR:-} "$tourctl" list)"
${TOUR_TEST_EMULATOR:-} "$demo" --help >"$root/help" 2>&1 || fail "demo --help: exit $?"
grep -qF -- "--seconds=S" "$root/help" || fail "demo --help: $(cat "$root/help")"

# --- the demo of a build with the fixed paths refuses ----------------------------
if [ -n "$shipped" ]; then
  ${TOUR_TEST_EMULATOR:-} "$shipped" >/dev/null 2>"$root/err"
  rc=$?
  [ "$rc" = 1 ] || fail "the demo with the fixed paths ran (exit $rc)"
  grep -qF "the demo runs only in a development build" "$root/err" ||
    fail "the demo's refusal: $(cat "$root/err")"
fi

[ "$failures" = 0 ] || { echo "$failures failures; first run:"; cat "$root/first"; exit 1; }
echo "demo: every step said and done"
