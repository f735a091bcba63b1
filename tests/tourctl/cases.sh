#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# The tourctl cases: each row runs one command and asserts its exit code,
# its stdout and its stderr. The rows of a table run in order on one
# catalogue, so later rows see what earlier ones did.
#
#   cases.sh help SHIPPED_TOURCTL VERSION OTHER_VERSION
#                                      --help, --version, dispatch and usage
#                                      errors of the shipped tool (touches no
#                                      catalogue and no semaphore);
#                                      OTHER_VERSION is a library to preload
#                                      that tells another version
#   cases.sh catalogue SANDBOXED       every catalogue command, on a sandbox
#                                      catalogue and semaphore of its own
#   cases.sh display SANDBOXED        what list, show, get and check print from
#                                      the catalogue; ids shared between slots
#   cases.sh readonly SANDBOXED        the commands that write, on a catalogue
#                                      that cannot be written (root only)
#   cases.sh recording SANDBOXED       the recording commands, on a sandbox
#                                      recording and temporary directory
#   cases.sh unlock SANDBOXED PROBE    unlock, on the sandbox's semaphore as
#                                      sem_probe processes leave it
#   cases.sh slots SANDBOXED CASES     list --all, show and check on each
#                                      catalogue of the library's table CASES
#                                      (tests/catalogue/slot_cases.txt)
#   cases.sh numbers SANDBOXED         how stored numbers read, alike in every
#                                      command that reads them
#   cases.sh nonregular SANDBOXED      a FIFO, a directory and a device at the
#                                      catalogue's name
#   cases.sh race SANDBOXED            creates racing each other and init
#
# A case that cannot run here says why ("SKIPPED: <what>: <reason>") and is
# counted; a mode with a skipped case and no failed one ends with 77, which
# ctest reports as Skipped (SKIP_RETURN_CODE), and the reasons are in its
# output. A failed case makes it end with 1 whatever was skipped.
set -uo pipefail
# In a cross build tourctl (and the probe) run through $TOUR_TEST_EMULATOR,
# which the suite hands to every test (empty in a native build).
mode=$1 tourctl=$2 probe=${3:-} other_version=${4:-}
# The name the kernel gives the probe's process: under emulation that of the
# emulator (the process runs qemu), which tourctl unlock then reports.
probe_name=sem_probe
if [ -n "${TOUR_TEST_EMULATOR:-}" ]; then
  probe_name=$(basename "${TOUR_TEST_EMULATOR##* }" | cut -c1-15)
  echo "under emulation the probe's process is named $probe_name"
fi

root=$(mktemp -d "${TMPDIR:-/tmp}/tourctl-test.XXXXXX")
sem="tourctl-test.$$.$RANDOM"
export TOURCTL_SANDBOX_ETC_DIR=$root/etc TOURCTL_SANDBOX_TMP_DIR=$root/tmp \
  TOURCTL_SANDBOX_SEM=$sem
probe_pid=
trap 'stop_probe; rm -rf "$root"; rm -f "/dev/shm/sem.$sem"' EXIT
mkdir -p "$root/etc" "$root/tmp"
conf=$root/etc/recordedtour.conf

source "$(dirname "${BASH_SOURCE[0]}")/../harness/assert.sh"
count=0
# A case that fails names its line of the table and its command line.
fail_case() { fail "line $line: tourctl $args"$'\n'"  $1"; }
# The end of a mode, after its count: 1 if a case failed, else 77 if one was
# skipped, else 0.
report() {
  echo "$count cases, $failures failed, $skips skipped"
  finish
}

# An expectation: "-" for empty, "=TEXT" for exactly TEXT (\n for line
# breaks), "@NAME" for exactly ${expected[NAME]}, or an extended regular
# expression found somewhere in the text.
# $conf and $root in an expectation stand for the sandbox's paths, $sem for
# its semaphore and $probe_name for the name of the probe's process.
matches() {
  local text=$1 want=$2
  want=${want//'$conf'/$conf}
  want=${want//'$root'/$root}
  want=${want//'$sem'/$sem}
  want=${want//'$probe_name'/$probe_name}
  want=${want//'$version'/${version:-}}
  case $want in
  -) [ -z "$text" ] ;;
  =*) [ "$text" = "$(printf '%b' "${want#=}")" ] ;;
  @*) [ "$text" = "${expected[${want#@}]}" ] ;;
  *) want=$(printf '%b' "$want") && [[ $text =~ $want ]] ;;
  esac
}

# Rows: EXIT | ARGS | STDOUT | STDERR, or "!" | SHELL COMMAND (a step that
# prepares the catalogue or asserts its file; it must succeed).
run_table() {
  local row status out err
  line=0
  while IFS= read -r row; do
    line=$((line + 1))
    [[ -z ${row// /} || $row =~ ^[[:space:]]*# ]] && continue
    IFS='|' read -r status args want_out want_err <<<"$row"
    status=${status// /} args=$(trim "$args")
    if [ "$status" = "!" ]; then
      eval "$args" || fail_case "step failed"
      continue
    fi
    want_out=$(trim "$want_out") want_err=$(trim "$want_err")
    count=$((count + 1))
    eval "set -- $args"
    out=$(${row_timeout:+timeout "$row_timeout"} ${TOUR_TEST_EMULATOR:-} "$tourctl" "$@" \
      2>"$root/stderr") && rc=0 || rc=$?
    err=$(<"$root/stderr")
    [ "$rc" = "$status" ] || fail_case "exit $rc, expected $status; stderr: $err"
    matches "$out" "$want_out" || fail_case "stdout: [$out] does not match [$want_out]"
    matches "$err" "$want_err" || fail_case "stderr: [$err] does not match [$want_err]"
  done
}
trim() { local s=$1; s=${s#"${s%%[![:space:]]*}"}; printf '%s' "${s%"${s##*[![:space:]]}"}"; }

# A sem_probe process in the background that holds or opens the semaphore,
# or holds only the catalogue lock (start_probe hold|open|lock), until
# stop_probe kills it.
start_probe() {
  local lock=()
  [ "$1" = open ] || lock=("$root/etc/recordedtour.lock")
  ${TOUR_TEST_EMULATOR:-} "$probe" "$1" "$sem" "${lock[@]}" >"$root/probe.out" &
  probe_pid=$!
  for _ in $(seq 100); do
    [ -s "$root/probe.out" ] && return 0
    sleep 0.05
  done
  return 1
}
stop_probe() {
  [ -n "$probe_pid" ] || return 0
  kill -KILL "$probe_pid" 2>/dev/null
  wait "$probe_pid" 2>/dev/null
  probe_pid=
}
sem_value_is() { [ "$(${TOUR_TEST_EMULATOR:-} "$probe" value "$sem")" = "$1" ]; }
# unlock's refusal names the probe's process.
unlock_names_probe() {
  { ${TOUR_TEST_EMULATOR:-} "$tourctl" unlock 2>&1 || true; } | grep -qF "open in process $probe_pid ($probe_name)"
}

# Copies a program into dir, with the libraries of the build tree it needs
# (those found in its RUNPATH or RPATH, and theirs in turn): as another user,
# the program must not depend on reading the build tree, which may lie under
# a directory that only root can enter. The system's libraries stay where
# they are.
copy_with_libraries() {
  local program=$1 dir=$2 name paths path lib
  cp -L "$program" "$dir/" || return 1
  paths=$(readelf -d "$program" 2>/dev/null |
    sed -n 's/.*(R\(UN\)\?PATH).*\[\(.*\)\]$/\2/p' | tr ':' ' ')
  paths=${paths//'$ORIGIN'/$(dirname "$program")}
  for name in $(readelf -d "$program" 2>/dev/null | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'); do
    [ -e "$dir/$name" ] && continue
    for path in $paths; do
      lib=$path/$name
      if [ -e "$lib" ]; then
        copy_with_libraries "$lib" "$dir" || return 1
        break
      fi
    done
  done
}

# As root: unlock run as nobody, on a semaphore given to nobody for the
# while (unlock trusts only a semaphore of its own user or root that no one
# else may write), refuses because it cannot read the maps of this shell
# (PID 1 in the test's PID namespace). Not in a user namespace, where there is no other user.
# What nobody runs (tourctl, the build tree's libraries it needs and, in a
# cross build, the emulator's wrapper) is copied to a directory nobody can
# read first.
unlock_as_user_refuses() {
  if [ -n "$userns" ]; then
    skip "line $line" "unlock as another user: no other user in a user namespace (run as root)"
    return 0
  fi
  local as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  local base dir="" emulator=()
  for base in "${TMPDIR:-/tmp}" /tmp; do
    dir=$(mktemp -d "$base/tourctl-nobody.XXXXXX") || continue
    chmod 755 "$dir"
    "${as_nobody[@]}" test -r "$dir/." -a -x "$dir/." && break
    rm -rf "$dir"
    dir=""
  done
  if [ -z "$dir" ]; then
    skip "line $line" "unlock as another user: no temporary directory that nobody can enter" \
      "(${TMPDIR:-/tmp} and /tmp are closed to other users)"
    return 0
  fi
  copy_with_libraries "$tourctl" "$dir" || { rm -rf "$dir"; return 1; }
  if [ -n "${TOUR_TEST_EMULATOR:-}" ]; then
    read -ra emulator <<<"$TOUR_TEST_EMULATOR"
    cp -L "${emulator[0]}" "$dir/" || { rm -rf "$dir"; return 1; }
    emulator[0]=$dir/$(basename "${emulator[0]}")
  fi
  chmod -R a+rX "$dir"
  chown 65534 "/dev/shm/sem.$sem" || { rm -rf "$dir"; return 1; }
  local out rc=0
  out=$(LD_LIBRARY_PATH=$dir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} \
    "${as_nobody[@]}" "${emulator[@]}" "$dir/$(basename "$tourctl")" unlock 2>&1) || rc=$?
  chown 0 "/dev/shm/sem.$sem"
  rm -rf "$dir"
  [ "$rc" = 1 ] && [[ $out =~ "memory maps of 1 (bash)".*"cannot be read".*"not posting (run as root)" ]] ||
    { echo "  as nobody: exit $rc: $out"; return 1; }
}

# --version names both: the headers' and, when it differs, the library's.
other_library_version_is_told() {
  if [ -z "$other_version" ]; then
    echo "  no library of another version given (cases.sh help needs OTHER_VERSION)"
    return 1
  fi
  if [ -n "${TOUR_TEST_EMULATOR:-}" ]; then
    skip "line $line" "--version with another library: LD_PRELOAD would reach the emulator, not tourctl"
    return 0
  fi
  local out
  out=$(LD_PRELOAD=$other_version ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 \
    "$tourctl" --version) || return 1
  [ "$out" = "tourctl $version"$'\n'"librecordedtour 99.0.1 (differs from the headers that tourctl was compiled with, $version)" ] ||
    { echo "  --version with another library: $out"; return 1; }
}

# On a terminal, respond escapes what the catalogue holds (the CSI of slot
# 0's name) and keeps the response's line breaks; through a pipe the bytes
# are the client's.
respond_on_terminal_is_escaped() {
  local raw shown
  raw=$(${TOUR_TEST_EMULATOR:-} "$tourctl" respond list) || return 1
  [[ $raw == *$'Gate\xc2\x9b2J'* ]] || { echo "  piped: no raw CSI"; return 1; }
  # The terminal itself adds a CR to each line break.
  shown=$(script -qec "${TOUR_TEST_EMULATOR:-} $tourctl respond list" /dev/null </dev/null) || return 1
  [[ $shown == *'Gate\xc2\x9b2J'* && $shown != *$'\xc2\x9b'* && $shown == *$'200 OK\r'* &&
    $shown != *'\x0d'* && $shown != *'\x0a'* ]] ||
    { echo "  on a terminal: $(printf '%q' "$shown")"; return 1; }
}

# The bytes of a freshly generated catalogue.
generated() {
  for s in 0 1 2 3 4 5 6 7 8 9; do
    printf '[recordedtour%d]\nname=\nstatus=\nid=\ncamera=\nloopdelay=\n\n' "$s"
  done
}
file_is_generated() { cmp -s "$conf" <(generated); }
file_has() { grep -qxF -- "$1" "$conf"; }
# A tour in every slot.
fill() { for i in 0 1 2 3 4 5 6 7 8 9; do ${TOUR_TEST_EMULATOR:-} "$tourctl" create >/dev/null || return 1; done; }

# ---- The library's table of small catalogues (tests/catalogue/slot_cases.txt,
# whose head describes its format): the states and findings it gives for
# each case are what list --all, show and check must print.

# Writes the catalogue of a case: none, raw:TEXT or slots:TEXT.
write_case_catalogue() {
  local fixture=$1 n
  rm -rf "$conf"
  case $fixture in
  none) ;;
  raw:*) printf '%b' "${fixture#raw:}" >"$conf" ;;
  slots:*)
    printf '%b' "${fixture#slots:}" >"$conf"
    for n in 0 1 2 3 4 5 6 7 8 9; do
      grep -aq "^\[recordedtour$n\]" "$conf" ||
        printf '[recordedtour%d]\nname=\nstatus=\nid=\ncamera=\nloopdelay=\n\n' "$n" >>"$conf"
    done
    ;;
  *) return 1 ;;
  esac
}

# A finding's text, written in the table's escapes, as tourctl shows it: a
# backslash doubled; each byte of a C0 or C1 control, DEL, a bidirectional
# control or invalid UTF-8 as \xNN; the rest raw.
shown_text() {
  python3 - "$1" <<'PY'
import re, sys
raw = re.sub(rb"\\x([0-9a-fA-F]{2})|\\\\", lambda m: bytes([int(m.group(1), 16)]) if m.group(1) else b"\\",
             sys.argv[1].encode("utf-8", "surrogateescape"))
out, i = [], 0
while i < len(raw):
    c = raw[i]
    if c == 0x5c:
        out.append("\\\\"); i += 1; continue
    if c < 0x80:
        out.append("\\x%02x" % c if c < 0x20 or c == 0x7f else chr(c)); i += 1; continue
    for n in (2, 3, 4):
        try:
            ch = raw[i:i + n].decode("utf-8")
            break
        except UnicodeDecodeError:
            ch = None
    u = ord(ch) if ch and len(ch) == 1 else None
    if u is None:
        out.append("\\x%02x" % c); i += 1; continue
    n = len(ch.encode("utf-8"))
    if u <= 0x9f or 0x202a <= u <= 0x202e or 0x2066 <= u <= 0x2069:
        out.append("".join("\\x%02x" % b for b in raw[i:i + n]))
    else:
        out.append(ch)
    i += n
sys.stdout.write("".join(out))
PY
}

# The keys of a DETAILS mask ("all", "-" or a comma-separated list), one a
# line, in the key table's order.
mask_keys() {
  case $1 in
  all) printf '%s\n' "${keys[@]}" ;;
  -) ;;
  *) tr ',' '\n' <<<"$1" ;;
  esac
}
# Without a pipe into grep -q: under pipefail, a grep that quits at its
# first match can kill the writer with SIGPIPE and fail the whole pipeline.
in_mask() {
  local k
  while IFS= read -r k; do [ "$k" = "$1" ] && return 0; done < <(mask_keys "$2")
  return 1
}

state_word() {
  case $1 in
  F) echo free ;;
  U) echo "in use" ;;
  H) echo half-filled ;;
  M) echo missing ;;
  esac
}

# What check prints for a case: sets want_lines (a line that ends in
# "<...>" is compared up to there) and want_status.
expected_check() {
  local states=$1 details=$2 findings=$3 f head text kind slot arg s k
  local -A group_missing=() keys_missing=() half=() unreadable=() others=() grouped=() mask=()
  local statuses=() notes=() leaders=()
  local in_use=0 free=0 halves=0 broken=0 problems=0
  for f in $details; do
    [ "$f" = - ] || mask[${f%%=*}]=${f#*=}
  done
  local list=()
  [ "$findings" = - ] || IFS=$'\x1f' read -ra list <<<"${findings//; /$'\x1f'}"
  for f in "${list[@]}"; do
    head=$f text=
    if [[ $f == *=* ]]; then head=${f%%=*} text=$(shown_text "${f#*=}"); fi
    read -r kind slot arg <<<"$head"
    case $kind in
    group-missing) group_missing[$slot]=1 ;;
    key-missing) keys_missing[$slot]+=" $arg" ;;
    half-filled) half[$slot]=1 ;;
    unreadable) unreadable["$slot $arg"]=$text ;;
    shared-id)
      [ -n "${grouped[$slot]:-}" ] && continue
      [ -z "${others[$slot]+x}" ] && leaders+=("$slot")
      [ -z "${grouped[$arg]:-}" ] && others[$slot]+=" $arg"
      grouped[$arg]=1
      ;;
    unknown-status) statuses+=("slot $slot: status '$text' is none of stopped, playing, recording") ;;
    extra-group) notes+=("note: group [$text] is not one of the 10 slots") ;;
    esac
  done
  want_lines=("catalogue $conf")
  for s in 0 1 2 3 4 5 6 7 8 9; do
    [ -n "${group_missing[$s]:-}" ] && want_lines+=("slot $s: group is missing")
    if [ -n "${keys_missing[$s]:-}" ]; then
      local plural=s
      [ "$(wc -w <<<"${keys_missing[$s]}")" = 1 ] && plural=
      want_lines+=("slot $s: missing key$plural:${keys_missing[$s]}")
    fi
    [ -n "${group_missing[$s]:-}${keys_missing[$s]:-}" ] && broken=$((broken + 1))
    if [ -n "${half[$s]:-}" ]; then
      if [ -z "${mask[$s]:-}" ]; then
        want_lines+=("slot $s: half-filled: <...>")
      else
        local present set readable line_set="" line_empty="" line_unreadable=""
        IFS=/ read -r present set readable <<<"${mask[$s]}"
        for k in "${keys[@]}"; do
          if in_mask "$k" "$readable"; then line_set+=" $k"
          elif in_mask "$k" "$set"; then line_unreadable+=" $k=${unreadable["$s $k"]}"
          elif in_mask "$k" "$present"; then line_empty+=" $k"
          fi
        done
        want_lines+=("slot $s: half-filled: set:${line_set:- none}${line_empty:+; empty:$line_empty}${line_unreadable:+; unreadable:$line_unreadable}")
      fi
    else
      for k in "${keys[@]}"; do
        [ -n "${unreadable["$s $k"]+x}" ] && want_lines+=("slot $s: $k '${unreadable["$s $k"]}' does not read")
      done
    fi
  done
  for s in "${leaders[@]}"; do
    want_lines+=("slots $s${others[$s]}: share recording id <...>")
    problems=$((problems + 1))
  done
  want_lines+=("${statuses[@]}" "${notes[@]}")
  problems=$((problems + ${#statuses[@]}))
  for s in 0 1 2 3 4 5 6 7 8 9; do
    case ${states:s:1} in
    U) in_use=$((in_use + 1)) ;;
    F) free=$((free + 1)) ;;
    H) halves=$((halves + 1)) ;;
    esac
  done
  local ps=s pp=s
  [ "$broken" = 1 ] && ps=
  [ "$problems" = 1 ] && pp=
  want_lines+=("$in_use in use, $free free, $halves half-filled; $broken slot$ps with missing groups or keys; $problems problem$pp with ids or statuses")
  want_status=0
  [ $((broken + problems)) -gt 0 ] && want_status=1
  return 0
}

# Compares the lines of text with want_lines.
lines_match() {
  local -a got
  mapfile -t got <<<"$1"
  [ "${#got[@]}" = "${#want_lines[@]}" ] || return 1
  local i
  for i in "${!want_lines[@]}"; do
    if [[ ${want_lines[i]} == *"<...>" ]]; then
      [[ ${got[i]} == "${want_lines[i]%<...>}"* ]] || return 1
    else
      [ "${got[i]}" = "${want_lines[i]}" ] || return 1
    fi
  done
}

# Runs tourctl; sets rc, out and err.
run_tourctl() {
  out=$(${TOUR_TEST_EMULATOR:-} "$tourctl" "$@" 2>"$root/stderr") && rc=0 || rc=$?
  err=$(<"$root/stderr")
}

# One case of the table: list --all, show of each slot it details, check.
run_slot_case() {
  local name=$1 states=$2 details=$3 findings=$4 catalogue=$5 s d row header cells state k i
  line=$name args="(case '$name')"
  count=$((count + 1))
  write_case_catalogue "$catalogue" || { fail_case "bad CATALOGUE field"; return; }
  if [[ ! $states =~ ^[FUHM]{10}$ ]]; then
    run_tourctl list --all
    [ "$rc" = 1 ] && [[ $err =~ "tourctl: cannot list the tours: catalogue $conf does not load"$ ]] ||
      fail_case "list --all: exit $rc, stdout [$out], stderr [$err]; expected $states"
    run_tourctl check
    [ "$rc" = 1 ] && [ -z "$out" ] &&
      [[ $err =~ "tourctl: cannot check the catalogue: catalogue $conf does not load"$ ]] ||
      fail_case "check: exit $rc, stdout [$out], stderr [$err]; expected $states"
    return
  fi
  run_tourctl list --all
  [ "$rc" = 0 ] || { fail_case "list --all: exit $rc: $err"; return; }
  local -a rows
  mapfile -t rows <<<"$out"
  read -ra header <<<"${rows[0]}"
  [ "${#rows[@]}" = 11 ] || { fail_case "list --all: ${#rows[@]} lines: $out"; return; }
  for s in 0 1 2 3 4 5 6 7 8 9; do
    read -ra cells <<<"${rows[s + 1]}"
    state="${cells[*]:${#header[@]}-1}"
    [ "${cells[0]}" = "$s" ] && [ "$state" = "$(state_word "${states:s:1}")" ] ||
      fail_case "list --all: slot $s reads [${rows[s + 1]}], expected $(state_word "${states:s:1}")"
  done
  for d in $details; do
    [ "$d" = - ] && continue
    s=${d%%=*}
    local readable=${d##*/}
    read -ra cells <<<"${rows[s + 1]}"
    for ((i = 1; i < ${#header[@]} - 1; i++)); do
      k=${header[i],,}
      if in_mask "$k" "$readable"; then
        [ "${cells[i]}" != - ] || fail_case "list --all: slot $s: $k does not read: ${rows[s + 1]}"
      else
        [ "${cells[i]}" = - ] || fail_case "list --all: slot $s: $k reads: ${rows[s + 1]}"
      fi
    done
    # show prints the same values, one a line after the slot and its state.
    run_tourctl show "$s"
    local shown
    shown=$(printf 'slot       %s\nstate      %s' "$s" "$(state_word "${states:s:1}")"
      for ((i = 1; i < ${#header[@]} - 1; i++)); do
        printf '\n%-11s%s' "${header[i],,}" "${cells[i]}"
      done)
    [ "$rc" = 0 ] && [ "$out" = "$shown" ] || fail_case "show $s: exit $rc: [$out], expected [$shown]"
  done
  expected_check "$states" "$details" "$findings"
  run_tourctl check
  [ "$rc" = "$want_status" ] && [ -z "$err" ] && lines_match "$out" ||
    fail_case "check: exit $rc (expected $want_status), stderr [$err], stdout:
$out
expected:
$(printf '%s\n' "${want_lines[@]}")"
}

# ---- Numbers in the catalogue: how a stored value reads. The library reads
# a number as sscanf's "%d" would, without its overflow: leading white
# space, a sign, digits, and whatever follows ignored. Each case is
# TEXT|READING, READING a number, "empty" (white space only, which GLib
# drops) or "no" (does not read); TEXT is written as printf's %b reads it.
number_cases=(
  '99999999999|no' ' 12|12' '12abc|12' '+5|5' '-0|0' '|empty' '   |empty' 'abc|no'
  '2147483647|2147483647' '2147483648|no' '-2147483648|-2147483648' '-2147483649|no'
  '12 34|12' '0x10|0' '- 5|no' '+|no' '00042|42' '\x1b[2J|no'
)

# Slot 0 a whole tour but for key, whose value is text; the others free.
write_number_catalogue() {
  local key=$1 text=$2 k value
  declare -A tour=([name]=A [status]=stopped [id]=1 [camera]=1 [loopdelay]=60)
  {
    printf '[recordedtour0]\n'
    for k in "${keys[@]}"; do
      value=${tour[$k]}
      [ "$k" = "$key" ] && value=$(printf '%b' "$text")
      printf '%s=%s\n' "$k" "$value"
    done
    printf '\n'
  } >"$conf"
  for s in 1 2 3 4 5 6 7 8 9; do
    printf '[recordedtour%d]\nname=\nstatus=\nid=\ncamera=\nloopdelay=\n\n' "$s" >>"$conf"
  done
}

# One number case for one key: list --all, show, get, check and respond list
# (the library's list fetch) must all read the value alike.
run_number_case() {
  local key=$1 text=$2 reading=$3 others="" k state shown_value field
  line="$key=$text" args="(number case $key='$text')"
  count=$((count + 1))
  write_number_catalogue "$key" "$text"
  for k in "${keys[@]}"; do [ "$k" = "$key" ] || others+=" $k"; done
  case $reading in
  empty | no) state=half-filled shown_value=- ;;
  *) state="in use" shown_value=$reading ;;
  esac
  run_tourctl list --all
  [ "$rc" = 0 ] && [[ $out == *$'\n'"0    "* ]] || { fail_case "list --all: exit $rc: $err"; return; }
  [[ $(sed -n 2p <<<"$out") == *" $state" ]] || fail_case "list --all: slot 0 is not $state: $out"
  run_tourctl show 0
  [ "$rc" = 0 ] && grep -qxF "$(printf '%-11s%s' "$key" "$shown_value")" <<<"$out" &&
    grep -qxF "state      $state" <<<"$out" || fail_case "show 0: exit $rc: $out"
  run_tourctl get 0 "$key"
  if [ "$shown_value" = - ]; then
    [ "$rc" = 1 ] && [ "$err" = "tourctl: cannot get $key of slot 0: it is not set or does not read" ] ||
      fail_case "get 0 $key: exit $rc: [$out] [$err]"
  else
    [ "$rc" = 0 ] && [ "$out" = "$reading" ] || fail_case "get 0 $key: exit $rc: [$out] [$err]"
  fi
  run_tourctl check
  case $reading in
  empty) field="slot 0: half-filled: set:$others; empty: $key" ;;
  no) field="slot 0: half-filled: set:$others; unreadable: $key=$(shown_text "$text")" ;;
  *) field="1 in use, 9 free, 0 half-filled; 0 slots with missing groups or keys; 0 problems with ids or statuses" ;;
  esac
  [ "$rc" = 0 ] && grep -qxF -- "$field" <<<"$out" || fail_case "check: exit $rc: $out (expected the line '$field')"
  run_tourctl respond list --body
  local tag=
  case $key in
  id) tag=RecordingId ;;
  camera) tag=Camera ;;
  loopdelay) tag=DefaultLoopDelay ;;
  esac
  if [ "$shown_value" = - ]; then
    [ "$rc" = 0 ] && [[ $out != *"<RecordingInformation>"* ]] || fail_case "respond list lists it: $out"
  else
    [ "$rc" = 0 ] && [[ $out == *"<$tag>$reading</$tag>"* ]] || fail_case "respond list: $out"
  fi
}

declare -A expected
expected[empty_list]="SLOT ID     NAME             STATUS      CAMERA LOOPDELAY
(no tours)"
expected[list]="SLOT ID     NAME             STATUS      CAMERA LOOPDELAY
0    0      Morning          stopped     2      60
1    1      Evening          playing     1      60
2    57     Far              stopped     1      60"
expected[show0]="slot       0
state      in use
id         0
name       Morning
status     stopped
camera     2
loopdelay  30"
expected[list_all]="SLOT ID     NAME             STATUS      CAMERA LOOPDELAY STATE
0    0      Morning          stopped     2      30        in use
1    -      -                -           -      -         free
2    57     Far              stopped     1      60        in use
3    -      -                -           -      -         free
4    7      -                -           -      -         half-filled
5    -      -                -           -      -         free
6    -      -                -           -      -         free
7    -      -                -           -      -         free
8    -      -                -           -      -         free
9    -      -                -           -      -         free"
expected[escaped_list]="SLOT ID     NAME                            STATUS      CAMERA      LOOPDELAY
0    0      A\\x1b[2J\\x1b]0;t\\x07            stopped     1           60
1    1      abcdefghijklmnopqrstuvwxyz01234 stopped     -2147483648 60
2    2      Zürich日本                      stopped     1           60
3    3      \\xff\\xc2\\x9b\\\\\\x7f              stopped     1           60
4    4      R\\xe2\\x80\\xaeL\\xe2\\x81\\xa6      stopped     1           60"
expected[list_error]='<?xml version="1.0" encoding="UTF-8"?><RecordedTourResponse xmlns="http://www.example.com/qelva/http_cgi/recordedtour1" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:schemaLocation="http://www.example.com/qelva/http_cgi/recordedtour1" SchemaVersion="1.0"><Error><GeneralError><ErrorCode>-1</ErrorCode><ErrorDescription>Tour catalogue unavailable</ErrorDescription></GeneralError></Error></RecordedTourResponse>'
expected[show4]="slot       4
state      half-filled
id         7
name       -
status     -
camera     -
loopdelay  -"

case $mode in
help)
  # Every command and every group of sub-commands has its --help, with the
  # exit codes: those that the tool's own list names, and the groups.
  version=$probe
  commands=$(${TOUR_TEST_EMULATOR:-} "$tourctl" --help | sed -n 's/^  \([a-z][a-z-]*\( [a-z][a-z-]*\)\?\)  .*/\1/p')
  for command in $(tr ' ' '_' <<<"$commands") recording respond events $(grep -q '^sim_' <<<"$commands" && echo sim); do
    command=${command//_/ }
    line=$command args="$command --help"
    # shellcheck disable=SC2086
    out=$(${TOUR_TEST_EMULATOR:-} "$tourctl" $command --help 2>&1) && rc=0 || rc=$?
    count=$((count + 1))
    [ "$rc" = 0 ] || fail_case "exit $rc: $out"
    [[ $out =~ ^usage:\ tourctl\ $command ]] || fail_case "no usage line: $out"
    [[ $out == *"exit status: 0 success, 1 the operation failed or was refused, 2 the command line was wrong"* ]] ||
      fail_case "no exit codes: $out"
  done
  # Usage errors: one line naming the argument and why, exit 2. The shipped
  # tool refuses them before it touches a catalogue, the bus or the cache.
  run_table <<'TABLE'
0 | --help         | usage: tourctl COMMAND.*init.*check.*list.*show.*create.*delete.*get.*set.*exit status: 0 success | -
0 | --version      | =tourctl $version\nlibrecordedtour $version | -
0 | -V             | =tourctl $version\nlibrecordedtour $version | -
! | other_library_version_is_told
0 | --list-keys    | =name\nstatus\nid\ncamera\nloopdelay | -
0 | --list-statuses | =stopped\nplaying\nrecording | -
0 | get --help     | ^usage: tourctl get SLOT KEY\n  print one value of a slot\n  KEY: one of name, status, id, camera, loopdelay\nexit status | -
2 |                | -  | =tourctl: no command given (try tourctl --help)
2 | frobnicate     | -  | =tourctl: unknown command 'frobnicate' (try tourctl --help)
2 | demo           | -  | =tourctl: unknown command 'demo' (try tourctl --help)
0 | init --help    | =usage: tourctl init [--force]\n  write a fresh catalogue of ten free slots (--force: even over tours)\nexit status: 0 success, 1 the operation failed or was refused, 2 the command line was wrong | -
0 | set 3 --help   | ^usage: tourctl set SLOT KEY VALUE \[--force\]\n | -
0 | recording --help | ^usage: tourctl recording ls\n.*usage: tourctl recording export N FILE\n.*usage: tourctl recording rm N\n.*exit status | -
2 | recording      | - | =tourctl: recording: a sub-command is needed (one of ls, export, import, rm) (try tourctl recording --help)
2 | recording frob | - | =tourctl: recording: unknown sub-command 'frob' (one of ls, export, import, rm) (try tourctl recording --help)
2 | respond        | - | =tourctl: respond: a sub-command is needed (one of list, record, success, schema, error) (try tourctl respond --help)
2 | events         | - | =tourctl: events: a sub-command is needed (one of watch) (try tourctl events --help)
2 | status 1 flying          | - | =tourctl: status 'flying' is not one of stopped, playing, recording
2 | status 10 stopped        | - | =tourctl: slot '10' is out of range (0 to 9)
2 | status 1                 | - | =tourctl: status: expects SLOT and one of stopped, playing, recording (try tourctl status --help)
2 | position --index abc     | - | =tourctl: --index 'abc' is not a whole number
2 | position --index -1      | - | =tourctl: --index '-1' is out of range (0 to 2147483647)
2 | position --index         | - | =tourctl: position: option --index needs a value (try tourctl position --help)
2 | position 3               | - | =tourctl: position: unexpected argument '3' (try tourctl position --help)
2 | recording import abc F   | - | =tourctl: recording number 'abc' is not a whole number
2 | events watch --channel 12 | - | =tourctl: --channel '12' is out of range (1 to 11)
2 | events watch --channel x  | - | =tourctl: --channel 'x' is not a whole number
2 | events watch --count 0    | - | =tourctl: --count '0' is out of range (1 to 2147483647)
2 | events watch --count      | - | =tourctl: events watch: option --count needs a value (try tourctl events watch --help)
2 | events watch --all        | - | =tourctl: events watch: unexpected argument '--all' (try tourctl events watch --help)
TABLE
  if grep -q '^sim_' <<<"$(tr ' ' '_' <<<"$commands")"; then
    run_table <<'TABLE'
2 | sim position a b c        | - | =tourctl: PAN 'a' is not a whole number
2 | sim position 1 2 99999999999 | - | =tourctl: ZOOM '99999999999' is out of range (-2147483648 to 2147483647)
2 | sim position 1 2          | - | =tourctl: sim position: expects 3 arguments before the options (try tourctl sim position --help)
2 | sim short-reads -1 2      | - | =tourctl: READS '-1' is out of range (0 to 2147483647)
2 | sim event                 | - | =tourctl: sim event: expects an event kind (one of owner, preset, move) (try tourctl sim event --help)
2 | sim event jump 1 2        | - | =tourctl: sim event: unknown event kind 'jump' (one of owner, preset, move) (try tourctl sim event --help)
2 | sim event preset x 1      | - | =tourctl: CHANNEL 'x' is not a whole number
2 | sim event move 3          | - | =tourctl: sim event: move expects CHANNEL IS_MOVING (try tourctl sim event --help)
2 | sim --version 2          | - | =tourctl: sim: unknown sub-command '--version' (one of position, short-reads, event) (try tourctl sim --help)
TABLE
  fi
  ;;
catalogue)
  run_table <<'TABLE'
# No catalogue yet: the library's message reaches stderr, then tourctl's line.
1 | list           | - | ^log 3: Failed to open key file: .*No such file.*\ntourctl: cannot list the tours: catalogue $conf does not load$
1 | check          | - | No such file.*\ntourctl: cannot check the catalogue: catalogue $conf does not load$
1 | show 0         | - | No such file.*\ntourctl: cannot read the slot: catalogue $conf does not load$
1 | get 0 id       | - | No such file.*\ntourctl: cannot get id of slot 0: catalogue $conf does not load$
1 | create         | - | No such file.*\ntourctl: cannot create a tour: catalogue $conf does not load$
1 | status 0 stopped | - | No such file.*\ntourctl: cannot publish the status of slot 0$
0 | init           | =wrote a catalogue of 10 free slots to $conf | -
! | file_is_generated
0 | list           | @empty_list | -
0 | check          | 0 in use, 10 free, 0 half-filled; 0 slots with missing groups or keys; 0 problems with ids or statuses$ | -

# Creating: the lowest free id, or the one asked for. A name with white
# space is refused, since it reads back as its first word; forced, it keeps
# its spaces in the file.
0 | create --name Morning --camera 2                      | =created slot 0 id 0 | -
2 | create --name "Evening walk" --status=playing         | - | =tourctl: --name 'Evening walk' contains white space, and readers of the catalogue see a name only up to its first white space; use a name without it, such as 'Evening_walk' (or --force to store it anyway)
0 | create --name "Evening walk" --status=playing --force | =created slot 1 id 1 | =tourctl: warning: --name 'Evening walk' contains white space: it is stored whole, but readers of the catalogue will see only its first word
0 | create --id 57 --name Far                             | =created slot 2 id 57 | -
1 | create --id 57                                        | - | =tourctl: cannot create a tour: recording id 57 is carried by another slot (--force gives two slots the same id)
0 | create --name Dusk --camera 3 --status recording --loopdelay 45 | =created slot 3 id 2 | -
0 | show 3         | =slot       3\nstate      in use\nid         2\nname       Dusk\nstatus     recording\ncamera     3\nloopdelay  45 | -
0 | delete 3       | =deleted slot 3 | -
# Without a name, the tour is called after its id: the one asked for, or
# the lowest that no slot carries.
0 | create --id 9  | =created slot 3 id 9 | -
0 | create         | =created slot 4 id 2 | -
0 | get 3 name     | =tour9 | -
0 | get 4 name     | =tour2 | -
0 | delete 3       | =deleted slot 3 | -
0 | delete 4       | =deleted slot 4 | -
! | file_has "name=Evening walk"
0 | list           | @list | -
0 | get 1 name     | =Evening | -
0 | get 2 id       | =57 | -
0 | set 0 loopdelay 30 | - | -
! | file_has "loopdelay=30"
0 | show 0         | @show0 | -
1 | get 5 name     | - | =tourctl: cannot get name of slot 5: it is not set or does not read
1 | init           | - | =tourctl: catalogue $conf holds 3 tours (slots 0 1 2); use --force to replace it
0 | delete 1       | =deleted slot 1 | -

# A slot with an id and nothing else is half-filled: not a tour, not free.
0 | set 4 id 7     | - | -
0 | list --all     | @list_all | -
0 | show 4         | @show4 | -
0 | check          | slot 4: half-filled: set: id; empty: name status camera loopdelay\n2 in use, 7 free, 1 half-filled; 0 slots with missing groups or keys; 0 problems with ids or statuses$ | -
0 | set 4 camera 0 | - | -
! | sed -i 's/^camera=0$/camera=abc/' "$conf"
0 | check          | slot 4: half-filled: set: id; empty: name status loopdelay; unreadable: camera=abc\n | -

# Usage errors: exit 2, one line, nothing changed.
! | cp "$conf" "$root/before"
2 | set 0 colour red          | - | =tourctl: unknown key 'colour' (one of name, status, id, camera, loopdelay)
2 | set 0 camera two          | - | =tourctl: camera 'two' is not a whole number
2 | set 0 camera 99999999999  | - | =tourctl: camera '99999999999' is out of range (-2147483648 to 2147483647)
2 | set 0 loopdelay -2147483649 | - | =tourctl: loopdelay '-2147483649' is out of range (-2147483648 to 2147483647)
2 | set 0 id 1.5              | - | =tourctl: id '1.5' is not a whole number
2 | set 0 name "two words"    | - | ^tourctl: name 'two words' contains white space, .* such as 'two_words' \(or --force to store it anyway\)$
2 | set 0 name $'tab\there'    | - | ^tourctl: name 'tab\\\\x09here' contains white space, .* such as 'tab_here' 
2 | set 0 name $'two\nlines'  | - | =tourctl: name must not contain a line break
2 | set 0 name                | - | =tourctl: set: expects SLOT KEY VALUE (try tourctl set --help)
2 | get 10 name               | - | =tourctl: slot '10' is out of range (0 to 9)
2 | delete -1                 | - | =tourctl: slot '-1' is out of range (0 to 9)
2 | show 99999999999          | - | =tourctl: slot '99999999999' is out of range (0 to 9)
2 | show x                    | - | =tourctl: slot 'x' is not a whole number
2 | set 0 name Kept extra     | - | =tourctl: set: unexpected argument 'extra' (try tourctl set --help)
2 | show                      | - | =tourctl: show: expects one SLOT (try tourctl show --help)
2 | list --free               | - | =tourctl: list: unexpected argument '--free' (try tourctl list --help)
2 | check now                 | - | =tourctl: check: unexpected argument 'now' (try tourctl check --help)
2 | init --forse              | - | =tourctl: init: unexpected argument '--forse' (try tourctl init --help)
2 | create --id               | - | =tourctl: option --id needs a value
2 | create --id 3x            | - | =tourctl: --id '3x' is not a whole number
2 | create --name ""          | - | =tourctl: --name must not be empty
2 | create --camera 4294967296 | - | =tourctl: --camera '4294967296' is out of range (-2147483648 to 2147483647)
2 | create --status "two words" | - | =tourctl: --status 'two words' is not one of stopped, playing, recording
2 | create --status Stopped   | - | =tourctl: --status 'Stopped' is not one of stopped, playing, recording
2 | create --id -1            | - | =tourctl: --id '-1' is out of range (0 to 2147483647)
2 | create --loopdelay soon   | - | =tourctl: --loopdelay 'soon' is not a whole number
2 | create Morning            | - | =tourctl: create: unexpected argument 'Morning' (try tourctl create --help)
! | cmp -s "$conf" "$root/before"

# Missing groups and keys are problems: check fails and says where.
! | sed -i '/^\[recordedtour9\]/,$d; /^\[recordedtour6\]/,/^$/{/^camera=/d}' "$conf"
! | printf '[recordedtour12]\nid=\n' >>"$conf"
1 | check          | slot 6: missing key: camera\n.*slot 9: group is missing\nnote: group \[recordedtour12\] is not one of the 10 slots\n.*; 2 slots with missing groups or keys; 0 problems with ids or statuses$ | -
0 | list --all     | 9    -      -                -           -      -         missing$ | -

# init replaces a catalogue with tours only when forced, and one that does
# not load likewise; list then fails with the reason.
0 | init --force   | ^wrote a catalogue | -
! | file_is_generated
! | echo 'not a key file' >"$conf"
1 | init           | - | ^log 3: .*\ntourctl: catalogue $conf does not load; use --force to replace it$
1 | list           | - | tourctl: cannot list the tours: catalogue $conf does not load$
1 | check          | - | tourctl: cannot check the catalogue: catalogue $conf does not load$
0 | init --force   | ^wrote a catalogue | -

# A full catalogue: no free slot.
! | fill
1 | create         | - | =tourctl: cannot create a tour: no free slot
0 | delete 9       | =deleted slot 9 | -
0 | create --name Last | =created slot 9 id 9 | -

# No directory: the library logs the path and the reason, after its warning
# that the catalogue lock's file cannot be made there; init says which.
! | rm -rf "$root/etc"
1 | init           | - | =log 4: Failed to open catalogue lock '$root/etc/recordedtour.lock', No such file or directory\nlog 3: Failed writing to file '$conf', No such file or directory\ntourctl: cannot write catalogue $conf: directory $root/etc does not exist
TABLE
  ;;
display)
  # What is read from the catalogue is shown escaped, in columns aligned by
  # display width; ids shared between slots and unknown status words are
  # refused or reported.
  run_table <<'TABLE'
0 | init           | ^wrote a catalogue | -
0 | create --name $'A\e[2J\e]0;t\a'         | =created slot 0 id 0 | -
0 | create --name abcdefghijklmnopqrstuvwxyz01234 | =created slot 1 id 1 | -
0 | create --name Zürich日本                | =created slot 2 id 2 | -
0 | create --name $'\xff\xc2\x9b\\\x7f'      | =created slot 3 id 3 | -
# Bidirectional controls (an override, an isolate) would reorder the row.
0 | create --name $'R\xe2\x80\xaeL\xe2\x81\xa6'  | =created slot 4 id 4 | -
0 | set 1 camera -2147483648                 | - | -
0 | list           | @escaped_list | -
0 | show 0         | ^slot       0\nstate      in use\nid         0\nname       A\\\\x1b\[2J\\\\x1b\]0;t\\\\x07\n | -
0 | get 3 name     | =\\xff\\xc2\\x9b\\\\\\x7f | -
0 | get 1 camera   | =-2147483648 | -
0 | get 4 name     | =R\\xe2\\x80\\xaeL\\xe2\\x81\\xa6 | -
! | sed -i 's/^camera=1$/camera=\x1b[2J/' "$conf"
0 | check          | unreadable: camera=\\\\x1b\[2J\n | -
0 | init --force   | ^wrote a catalogue | -

# Ids: set and create refuse one that another slot in use carries, unless
# forced; check reports slots that share one, and unknown status words.
0 | create --name One          | =created slot 0 id 0 | -
0 | create --name Two --id 5   | =created slot 1 id 5 | -
1 | set 1 id 0                 | - | =tourctl: cannot set id of slot 1: recording id 0 is in use by slot 0 (--force gives two slots the same id)
0 | set 0 id 0                 | - | -
1 | create --id 5              | - | =tourctl: cannot create a tour: recording id 5 is carried by another slot (--force gives two slots the same id)
0 | check          | 2 in use, 8 free, 0 half-filled; 0 slots with missing groups or keys; 0 problems with ids or statuses$ | -
0 | set 1 id 0 --force         | - | =tourctl: warning: recording id 0 is carried by another slot too
0 | create --id 0 --name Three --force | =created slot 2 id 0 | =tourctl: warning: recording id 0 is carried by another slot too
0 | get 2 id                   | =0 | -
0 | set 2 status flying        | - | -
1 | check          | slots 0 1 2: share recording id 0\nslot 2: status 'flying' is none of stopped, playing, recording\n.*; 2 problems with ids or statuses$ | -
TABLE
  ;;
respond)
  # respond list on a catalogue that is missing or does not load: exit 1 with
  # the reason, or with --error-response the general error document; the
  # schema version must be finite as a float.
  run_table <<'TABLE'
1 | respond list                 | - | ^log 3: .*No such file.*\ntourctl: cannot build the list response$
1 | respond list --error-response --body | @list_error | No such file.*\ntourctl: cannot build the list response$
1 | respond list --error-response --version 2.5 | ^HTTP/1.0 200 OK\r\n.*SchemaVersion="2.5"><Error><GeneralError><ErrorCode>-1</ErrorCode> | cannot build the list response
! | echo 'not a key file' >"$conf"
1 | respond list                 | - | ^log 3: .*\ntourctl: cannot build the list response$
1 | respond list --error-response --body | @list_error | ^log 3: .*\ntourctl: cannot build the list response$
0 | init --force                 | ^wrote a catalogue | -
0 | respond list --body          | <Success><ListSuccess></ListSuccess></Success> | -
2 | respond list --error         | - | =tourctl: respond list: unexpected argument '--error' (try tourctl respond list --help)
2 | respond success --error-response | - | =tourctl: respond success: unexpected argument '--error-response' (try tourctl respond success --help)
# The response builders drop ESC, but keep a C1 control such as CSI.
0 | create --id 4 --name $'Gate\xc2\x9b2J' | =created slot 0 id 4 | -
0 | respond list --body          | <RecordingId>4</RecordingId><NiceName>Gate\xc2\x9b2J</NiceName> | -
! | respond_on_terminal_is_escaped
0 | respond success --version 3.4e38 --body | SchemaVersion="3 | -
0 | respond success --version -2.5 --body | SchemaVersion="-2.5" | -
2 | respond success --version 1e39 | - | =tourctl: respond success: --version '1e39' is not finite as a float (at most 3.40282e+38) (try tourctl respond success --help)
2 | respond success --version -1e39 | - | =tourctl: respond success: --version '-1e39' is not finite as a float (at most 3.40282e+38) (try tourctl respond success --help)
2 | respond list --version inf   | - | =tourctl: respond list: --version 'inf' is not finite as a float (at most 3.40282e+38) (try tourctl respond list --help)
2 | respond schema --version nan | - | =tourctl: respond schema: --version 'nan' is not finite as a float (at most 3.40282e+38) (try tourctl respond schema --help)
2 | respond record 1 --version 1e400 | - | =tourctl: respond record: --version '1e400' is not finite as a float (at most 3.40282e+38) (try tourctl respond record --help)
2 | respond error 1 x --version 1.0x | - | =tourctl: respond error: --version '1.0x' is not a decimal number (try tourctl respond error --help)
2 | respond record 99999999999   | - | =tourctl: recording id '99999999999' is out of range (-2147483648 to 2147483647)
2 | respond error x text         | - | =tourctl: error code 'x' is not a whole number
TABLE
  ;;
readonly)
  # A catalogue that cannot be written: a read-only bind mount in a private
  # mount namespace (root writes into a 0555 directory regardless).
  if ! unshare -m true 2>/dev/null; then
    echo "SKIPPED: no private mount namespace here (needs root or CAP_SYS_ADMIN)"
    exit 77
  fi
  ${TOUR_TEST_EMULATOR:-} "$tourctl" init >/dev/null && ${TOUR_TEST_EMULATOR:-} "$tourctl" create --name Kept >/dev/null || exit 1
  printf 'kept' >"$root/etc/rectour5"
  cp "$conf" "$root/before"
  export -f run_table matches fail fail_case trim
  export tourctl root conf
  unshare -m --propagation private bash -c '
    mount --bind "$root/etc" "$root/etc" &&
    mount -o remount,bind,ro "$root/etc" || exit 1
    declare -A expected
    failures=0 count=0
    run_table
    echo "$count cases, $failures failed"
    [ "$failures" -eq 0 ]' <<'TABLE'
1 | set 0 name Lost  | - | log 3: Failed writing to file .*recordedtour.conf.*\ntourctl: cannot set name of slot 0$
1 | create           | - | log 3: Failed writing to file .*\ntourctl: cannot create a tour$
1 | delete 0         | - | log 3: Failed writing to file .*\ntourctl: cannot delete slot 0$
1 | init --force     | - | =log 3: Failed writing to file '$conf', Read-only file system\ntourctl: cannot write catalogue $conf
1 | recording rm 5   | - | =tourctl: cannot remove recording 5 in $root/etc: Read-only file system
1 | recording rm 6   | - | =tourctl: no recording 6 to remove
0 | list             | 0    0      Kept  | -
TABLE
  status=$?
  cmp -s "$conf" "$root/before" || { echo "FAIL: the catalogue changed"; status=1; }
  [ -e "$root/etc/rectour5" ] || { echo "FAIL: recording 5 was removed"; status=1; }
  exit $status
  ;;
recording)
  run_table <<'TABLE'
# The recording directory is the catalogue's; ls is the library's listing,
# which shows only the names the library makes, by number.
0 | recording ls                         | - | -
! | head -c 3000 /dev/urandom >"$root/in.bin"
0 | recording import 7 "$root/in.bin"    | - | -
! | cmp -s "$root/in.bin" "$root/etc/rectour7" && [ ! -e "$root/tmp/rectour7" ]
0 | recording import -1 "$root/in.bin"   | - | -
! | printf x >"$root/etc/rectour007" && mkdir "$root/etc/rectour9"
0 | recording ls                         | =-1\t3000\n7\t3000 | -
0 | recording export 7 "$root/out.bin"   | - | -
! | cmp -s "$root/in.bin" "$root/out.bin"
! | : >"$root/etc/rectour5"
1 | recording export 5 "$root/x"         | - | ^log 3: Failed to mmap file\ntourctl: recording 5 cannot be mapped
1 | recording export 6 "$root/x"         | - | =tourctl: no recording 6
! | : >"$root/empty"
1 | recording import 4 "$root/empty"     | - | =tourctl: $root/empty must be a regular file of 1 to 2147483647 bytes
1 | recording import 4 "$root/missing"   | - | =tourctl: cannot read $root/missing: No such file or directory
0 | recording rm 7                       | - | -
! | [ ! -e "$root/etc/rectour7" ]
1 | recording rm 7                       | - | =tourctl: no recording 7 to remove
2 | recording rm x                       | - | =tourctl: recording number 'x' is not a whole number
2 | recording rm 99999999999             | - | =tourctl: recording number '99999999999' is out of range (-2147483648 to 2147483647)
2 | recording rm 3 4                     | - | =tourctl: recording rm: unexpected argument '4' (try tourctl recording rm --help)
2 | recording import abc "$root/in.bin"  | - | =tourctl: recording number 'abc' is not a whole number
2 | recording import 3                   | - | =tourctl: recording import: expects N FILE (try tourctl recording import --help)
2 | recording export 3                   | - | =tourctl: recording export: expects N FILE (try tourctl recording export --help)
2 | recording ls now                     | - | =tourctl: recording ls: unexpected argument 'now' (try tourctl recording ls --help)
! | rm -rf "$root/etc"
1 | recording ls                         | - | tourctl: cannot list the recordings in $root/etc$
1 | recording import 3 "$root/in.bin"    | - | =tourctl: cannot start recording 3: No such file or directory (see the system log)
TABLE
  ;;
unlock)
  run_table <<'TABLE'
# No semaphore: nothing to do, and unlock does not make one.
0 | unlock         | =semaphore $sem does not exist: nothing to unlock | -
! | [ ! -e "/dev/shm/sem.$sem" ]
2 | unlock now     | - | =tourctl: unlock: takes no arguments (try tourctl unlock --help)

# Free, also while a process has it open: nothing to do, the value stays 1.
! | ${TOUR_TEST_EMULATOR:-} "$probe" create "$sem"
0 | unlock         | =semaphore $sem is free: nothing to unlock | -

# A semaphore that others could have made or may write, or a link at its
# name: the library does not use it, and unlock leaves it alone.
! | chmod 0666 "/dev/shm/sem.$sem"
1 | unlock         | - | =tourctl: semaphore $sem is not to be trusted (/dev/shm/sem.$sem is writable by group or others (mode 0666)): the library does not use it and unlock leaves it alone; remove it once no program of an older library uses it
! | chmod 0700 "/dev/shm/sem.$sem" && mv "/dev/shm/sem.$sem" "/dev/shm/sem.$sem.real"
! | ln -s "/dev/shm/sem.$sem.real" "/dev/shm/sem.$sem"
1 | unlock         | - | ^tourctl: semaphore $sem is not to be trusted \(/dev/shm/sem.$sem is a symbolic link\)
! | mv -f "/dev/shm/sem.$sem.real" "/dev/shm/sem.$sem"
! | sem_value_is 1
! | start_probe open
0 | unlock         | =semaphore $sem is free: nothing to unlock | -
! | stop_probe
! | sem_value_is 1

# Taken by a live process: refused, naming it; the value stays 0.
! | start_probe hold
1 | unlock         | - | ^tourctl: semaphore $sem is taken and open in process [0-9]+ \($probe_name\); not posting
! | unlock_names_probe
! | sem_value_is 0
! | stop_probe
! | sem_value_is 0
TABLE
  # unlock posts only when it can see every process's memory maps, which a
  # test can promise only in a PID namespace of its own: there the processes
  # are this shell, tourctl and the probes.
  userns=
  [ "$(id -u)" = 0 ] || userns=-r
  if ! unshare $userns -p -f --mount-proc true 2>/dev/null; then
    skip "the cases where unlock posts" \
      "no PID namespace of its own here (needs root, CAP_SYS_ADMIN or user namespaces)"
    report
  fi
  export -f run_table matches fail fail_case skip finish report trim start_probe stop_probe sem_value_is \
    unlock_names_probe unlock_as_user_refuses copy_with_libraries
  export tourctl probe probe_name root conf sem userns
  unshare $userns -p -f --mount-proc bash -c '
    declare -A expected
    failures=0 count=0 skips=0 probe_pid=
    run_table
    report' <<'TABLE'
# The holder was killed: nobody has it open, so unlock posts it, to 1.
0 | unlock         | =semaphore $sem was taken and no running process had it open: posted, it is free again | -
! | sem_value_is 1
0 | unlock         | =semaphore $sem is free: nothing to unlock | -

# Taken by a process that is gone, while a process of the library holds
# the catalogue lock (it takes the semaphore over itself, and unlock could
# not see it if it ran in another PID namespace): refused.
! | ${TOUR_TEST_EMULATOR:-} "$probe" take "$sem"
! | start_probe lock
1 | unlock         | - | =tourctl: the catalogue lock $root/etc/recordedtour.lock is held by a running process, which takes the semaphore over itself if its holder died; not posting
! | stop_probe
! | sem_value_is 0
0 | unlock         | =semaphore $sem was taken and no running process had it open: posted, it is free again | -

# Taken by a process that is gone, and open in one that waits for it:
# refused as well, since unlock cannot tell a waiter from the holder.
! | ${TOUR_TEST_EMULATOR:-} "$probe" take "$sem"
! | start_probe open
1 | unlock         | - | ^tourctl: semaphore $sem is taken and open in process [0-9]+ \($probe_name\); not posting
! | unlock_names_probe
! | stop_probe
! | sem_value_is 0

# A user who may open the semaphore but not read the maps of root's
# processes (this shell) cannot rule them out: refused.
! | unlock_as_user_refuses
! | sem_value_is 0
0 | unlock         | ^semaphore $sem was taken and no running process had it open: posted | -
! | sem_value_is 1
TABLE
  inner=$?
  echo "$count cases before, $failures failed"
  [ "$failures" -eq 0 ] && exit $inner
  exit 1
  ;;
slots)
  # The library's table of small catalogues: what list --all, show and check
  # print is what the library reads and finds (tests/catalogue/slot_cases.txt).
  cases=$3
  mapfile -t keys < <(${TOUR_TEST_EMULATOR:-} "$tourctl" --list-keys)
  [ "${#keys[@]}" -gt 0 ] || { echo "FAIL: tourctl --list-keys lists no key"; exit 1; }
  while IFS='|' read -r name states details findings catalogue; do
    [[ -z ${name// /} || $name =~ ^[[:space:]]*# ]] && continue
    run_slot_case "$(trim "$name")" "$(trim "$states")" "$(trim "$details")" \
      "$(trim "$findings")" "$(trim "$catalogue")"
  done <"$cases"
  [ "$count" -gt 0 ] || { echo "FAIL: no case in $cases"; exit 1; }
  ;;
numbers)
  # How a stored number reads, the same through every command: list --all,
  # show, get, check and respond list.
  mapfile -t keys < <(${TOUR_TEST_EMULATOR:-} "$tourctl" --list-keys)
  for entry in "${number_cases[@]}"; do
    text=${entry%|*} reading=${entry##*|}
    for key in camera loopdelay id; do
      # A negative id is no tour's.
      [ "$key" = id ] && [[ $reading == -[1-9]* ]] && continue
      run_number_case "$key" "$text" "$reading"
    done
  done
  ;;
race)
  # Creates racing each other and init: every create that says so made a
  # tour of its own, with an id of its own, and no init wipes one.
  for round in 1 2 3 4 5; do
    line="round $round" args="10 x create, with init in a loop"
    count=$((count + 1))
    ${TOUR_TEST_EMULATOR:-} "$tourctl" init --force >/dev/null || { fail_case "init --force"; continue; }
    ( for _ in $(seq 15); do ${TOUR_TEST_EMULATOR:-} "$tourctl" init >/dev/null 2>&1; done ) &
    inits=$!
    pids=()
    for i in 0 1 2 3 4 5 6 7 8 9; do
      ${TOUR_TEST_EMULATOR:-} "$tourctl" create --name "T$i" >"$root/create.$i" 2>&1 &
      pids+=($!)
    done
    wait "${pids[@]}" "$inits"
    created=$(cat "$root"/create.* | sed -n 's/^created slot \([0-9]\) id \([0-9]*\)$/\1 \2/p')
    [ "$(wc -l <<<"$created")" = 10 ] || fail_case "not every create made its tour: $(cat "$root"/create.*)"
    [ "$(cut -d' ' -f1 <<<"$created" | sort -u | wc -l)" = 10 ] || fail_case "two creates took one slot: $created"
    [ "$(cut -d' ' -f2 <<<"$created" | sort -u | wc -l)" = 10 ] || fail_case "two creates took one id: $created"
    listed=$(${TOUR_TEST_EMULATOR:-} "$tourctl" list | tail -n +2 | awk '{print $1, $2}' | sort)
    [ "$listed" = "$(sort <<<"$created")" ] || fail_case "the list holds [$listed], the creates made [$created]"
  done
  ;;
nonregular)
  # A FIFO, a directory and a device at the catalogue's name: every command
  # that reads the catalogue returns at once, with the library's message and
  # exit 1, and leaves it there; each run is bounded, so that a hang fails.
  row_timeout=20
  for kind in fifo directory device; do
    rm -rf "$conf"
    case $kind in
    fifo) mkfifo "$conf" ;;
    directory) mkdir "$conf" ;;
    device)
      if ! mknod "$conf" c 1 3 2>/dev/null; then
        skip "the device's cases" "no device at the catalogue's name: mknod needs root (CAP_MKNOD)"
        continue
      fi
      ;;
    esac
    echo "$kind at the catalogue's name"
    run_table <<'TABLE'
1 | list           | - | log 3: .*not a regular file.*\ntourctl: cannot list the tours: catalogue $conf does not load$
1 | list --all     | - | log 3: .*not a regular file.*\ntourctl: cannot list the tours: catalogue $conf does not load$
1 | check          | - | log 3: .*not a regular file.*\ntourctl: cannot check the catalogue: catalogue $conf does not load$
1 | show 0         | - | log 3: .*not a regular file.*\ntourctl: cannot read the slot: catalogue $conf does not load$
1 | get 0 name     | - | log 3: .*not a regular file.*\ntourctl: cannot get name of slot 0: catalogue $conf does not load$
1 | respond list   | - | log 3: .*not a regular file.*\ntourctl: cannot build the list response$
1 | init           | - | log 3: .*not a regular file.*\ntourctl: catalogue $conf does not load; use --force to replace it$
1 | create --name X | - | log 3: .*not a regular file.*\ntourctl: cannot create a tour: catalogue $conf does not load$
1 | create         | - | log 3: .*not a regular file.*\ntourctl: cannot create a tour: catalogue $conf does not load$
1 | delete 0       | - | log 3: .*not a regular file.*\ntourctl: cannot delete slot 0$
1 | set 0 name X   | - | log 3: .*not a regular file.*\ntourctl: cannot set name of slot 0$
1 | status 0 stopped | - | log 3: .*not a regular file.*\ntourctl: cannot publish the status of slot 0$
TABLE
    case $kind in
    fifo) [ -p "$conf" ] ;;
    directory) [ -d "$conf" ] ;;
    device) [ -c "$conf" ] ;;
    esac || fail_case "the $kind at the catalogue's name was replaced"
  done
  rm -rf "$conf"
  ;;
*)
  echo "usage: cases.sh help|catalogue|display|readonly|recording|respond|unlock|slots|numbers|nonregular|race TOURCTL [PROBE|CASES]" >&2
  exit 2
  ;;
esac

report
