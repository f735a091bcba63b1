#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# tourctl respond: the printed response is the one the CGI would send (its
# Content-Length matches its body, which xmllint parses), --body prints the
# body alone, and wrong command lines are refused. "respond list" runs on
# the sandboxed build of tourctl, with a catalogue and a
# semaphore of its own: the shipped tool would read the real ones.
set -euo pipefail
# In a cross build tourctl runs through $TOUR_TEST_EMULATOR (empty natively).
tourctl=$1 xmllint=$2 sandboxed=$3
source "$(dirname "${BASH_SOURCE[0]}")/../harness/assert.sh"

check() { # check EXPECTED_TEXT ARGS...: full response, then --body
  local want=$1; shift
  local header length
  ${TOUR_TEST_EMULATOR:-} "$tourctl" "$@" > "$dir/full"
  ${TOUR_TEST_EMULATOR:-} "$tourctl" "$@" --body > "$dir/body"
  header=$(head -c 17 "$dir/full")
  [ "$header" = $'HTTP/1.0 200 OK\r' ] || fail_now "$*: status line '$header'"
  length=$(sed -n 's/^Content-Length: \([0-9]*\)\r$/\1/p' "$dir/full")
  [ "$length" = "$(stat -c %s "$dir/body")" ] || fail_now "$*: Content-Length $length"
  cmp -s <(tail -c "$length" "$dir/full") "$dir/body" || fail_now "$*: --body differs"
  "$xmllint" --noout "$dir/body" || fail_now "$*: body not well-formed"
  grep -qF -- "$want" "$dir/body" || fail_now "$*: no '$want' in $(cat "$dir/body")"
}

dir=$(mktemp -d)
sem="tourctl-respond.$$.$RANDOM"
export TOURCTL_SANDBOX_ETC_DIR=$dir/etc TOURCTL_SANDBOX_TMP_DIR=$dir/tmp TOURCTL_SANDBOX_SEM=$sem
trap 'rm -rf "$dir"; rm -f "/dev/shm/sem.$sem"' EXIT
mkdir -p "$dir/etc" "$dir/tmp"

check '<GeneralSuccess/>' respond success
check '<RecordingId>-1</RecordingId>' respond record -1
check 'SchemaVersion="2.0"><Success><GetSchemaVersionsSuccess><SchemaVersion><VersionNumber>1.0<' \
  respond schema --version 2.0
check '<ErrorCode>7</ErrorCode><ErrorDescription>a &lt; b &amp; c</ErrorDescription>' \
  respond error 7 'a < b & c'

# The list, as the CGI builds it from the slots in use.
real=$tourctl
tourctl=$sandboxed
${TOUR_TEST_EMULATOR:-} "$tourctl" init > /dev/null
check '<ListSuccess></ListSuccess>' respond list
${TOUR_TEST_EMULATOR:-} "$tourctl" create --id 3 --name Entrance > /dev/null
${TOUR_TEST_EMULATOR:-} "$tourctl" create --id 5 --name 'Gate&Yard' --camera 2 --status playing > /dev/null
${TOUR_TEST_EMULATOR:-} "$tourctl" set 0 loopdelay 15 > /dev/null
check '<ListSuccess><RecordingInformation><RecordingId>3</RecordingId><NiceName>Entrance</NiceName><Status>stopped</Status><Camera>1</Camera><DefaultLoopDelay>15</DefaultLoopDelay></RecordingInformation><RecordingInformation><RecordingId>5</RecordingId><NiceName>Gate&amp;Yard</NiceName><Status>playing</Status><Camera>2</Camera><DefaultLoopDelay>60</DefaultLoopDelay></RecordingInformation></ListSuccess>' \
  respond list
tourctl=$real

for bad in "respond record" "respond record x" "respond error 7" "respond success extra" \
    "respond schema --version" "respond schema --version nan"; do
  set +e
  # shellcheck disable=SC2086
  ${TOUR_TEST_EMULATOR:-} "$tourctl" $bad > /dev/null 2>&1
  rc=$?
  set -e
  [ "$rc" = 2 ] || fail_now "'$bad' exited $rc, not 2"
done
echo "tourctl respond: all checks passed"
