#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# examples/cgi served by a real web server: lighttpd with mod_cgi on
# 127.0.0.1 and a free port, started and stopped here, running as the user
# that runs the tests (no server.username), so the CGI runs as the same user
# as the catalogue's semaphore. Each answer is checked as a client sees it:
# status code, Content-Type, Content-Length against the body, the body
# through xmllint. A client that goes away is tested on a socketpair against
# the CGI's own delivery.
#
#   cgi.sh <fixture work dir> <lighttpd> <xmllint>
. "$(dirname "$0")/common.sh" "$1"
lighttpd=$2 xmllint=$3
site=$DEV_ROOT/site
mkdir -p "$site/cgi-bin"
cp "$EXAMPLES/recordedtour_cgi" "$site/cgi-bin/tour"

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
# The library logs through the stand-in syslog to the CGI's stderr, which
# is lighttpd's: without server.errorlog, lighttpd's own log goes there too.
cat > "$site/lighttpd.conf" <<CONF
server.document-root = "$site"
server.bind = "127.0.0.1"
server.port = $port
server.modules = ( "mod_setenv", "mod_cgi" )
setenv.set-environment = ( "LD_PRELOAD" => "$SYSLOG_SHIM",
                           "ASAN_OPTIONS" => "verify_asan_link_order=0:detect_leaks=1" )
\$HTTP["url"] =~ "^/cgi-bin/" { cgi.assign = ( "" => "" ) }
CONF
# mod_cgi hands its own LD_PRELOAD on to the CGI; a test run under valgrind
# has one of valgrind's there, which the server runs without.
env -u LD_PRELOAD "$lighttpd" -D -f "$site/lighttpd.conf" 2> "$site/error.log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "/dev/shm/sem.$DEV_SEM"' EXIT
for _ in $(seq 100); do
  curl -s -o /dev/null "http://127.0.0.1:$port/" && break
  sleep 0.05
done

# get <query>: fetches the CGI's answer; sets status, type, length, body
# (the body is also in $site/body) and log (what the request logged).
get() {
  local before
  before=$(wc -l < "$site/error.log")
  status=$(curl -s -D "$site/headers" -o "$site/body" -w '%{http_code}' --max-time 10 \
    "http://127.0.0.1:$port/cgi-bin/tour?$1")
  type=$(sed -n 's/^Content-Type: *//Ip' "$site/headers" | tr -d '\r')
  length=$(sed -n 's/^Content-Length: *//Ip' "$site/headers" | tr -d '\r')
  body=$(cat "$site/body")
  log=$(tail -n +"$((before + 1))" "$site/error.log")
  check "$1: status" 200 "$status"
  check "$1: Content-Type" text/xml "$type"
  check "$1: Content-Length is the body's" "$(stat -c %s "$site/body")" "$length"
  check "$1: well-formed" ok "$("$xmllint" --noout "$site/body" && echo ok)"
  check "$1: no sanitizer report" "" "$(grep -i sanitizer <<< "$log" || true)"
}
# xpath <expression>: evaluated on the last body, namespace aside.
xpath() { "$xmllint" --xpath "$1" "$site/body" 2>/dev/null || true; }
el() { xpath "string(//*[local-name()='$1'])"; }
count() { xpath "count(//*[local-name()='$1'])"; }
logged() { grep -c -F "$1" <<< "$log" || true; }

# No catalogue: an error document, never an empty list.
get 'action=list&schemaversion=1.0'
check "missing catalogue: error code" -1 "$(el ErrorCode)"
check "missing catalogue: description" "The tour catalogue could not be read" "$(el ErrorDescription)"
check "missing catalogue: no list" 0 "$(count ListSuccess)"
check "missing catalogue: logged at LOG_ERR" 1 "$(logged 'syslog 3: Failed to open key file')"

# A catalogue that does not load is answered the same way.
printf 'not a key file\n' > "$catalogue"
get 'action=list&schemaversion=1.0'
check "unloadable catalogue: error code" -1 "$(el ErrorCode)"

# So is a lost one, empty or of NUL bytes, as a power cut during its first
# write can leave it: never an empty list.
for lost in empty nul; do
  if [ $lost = empty ]; then : > "$catalogue"; else head -c 540 /dev/zero > "$catalogue"; fi
  get 'action=list&schemaversion=1.0'
  check "$lost catalogue: error code" -1 "$(el ErrorCode)"
  check "$lost catalogue: no list" 0 "$(count ListSuccess)"
done
check "NUL catalogue: logged" 1 "$(logged "syslog 3: Failed to open key file: $catalogue: 540 NUL bytes, its contents were lost")"

# Two new tours, then the list of them.
tourctl init --force >/dev/null
get 'action=record&schemaversion=1.0&name=Harbour'
check "record: success" 1 "$(count RecordSuccess)"
check "record: first recording id" 0 "$(el RecordingId)"
get 'action=record&schemaversion=1&name=Pier%2D2&camera=2'
check "record: second recording id" 1 "$(el RecordingId)"
get 'action=list&schemaversion=1.0'
check "list: two tours" 2 "$(count RecordingInformation)"
check "list: envelope version" 1.0 "$(xpath 'string(/*/@SchemaVersion)')"
check "list: second name" Pier-2 "$(xpath "string((//*[local-name()='NiceName'])[2])")"
check "list: second camera" 2 "$(xpath "string((//*[local-name()='Camera'])[2])")"
check "list: status" stopped "$(xpath "string((//*[local-name()='Status'])[1])")"
check "list: loop delay" 60 "$(xpath "string((//*[local-name()='DefaultLoopDelay'])[1])")"
check "list: the catalogue holds them" "name=Pier-2" "$(grep -x 'name=Pier-2' "$catalogue")"

# The schema versions, and the requests the CGI refuses.
get 'action=getschemaversions'
check "schema versions: version" 1.0 "$(el VersionNumber)"
check "schema versions: deprecated" false "$(el Deprecated)"
while IFS='|' read -r query code description; do
  get "$query"
  check "$query: error code" "$code" "$(el ErrorCode)"
  check "$query: description" "$description" "$(el ErrorDescription)"
done <<'CASES'
action=list&schemaversion=2.0|-70|Unsupported schema version
action=list|-70|Unsupported schema version
action=record&schemaversion=0|-70|Unsupported schema version
action=erase&schemaversion=1.0|-1|Unknown action
|-1|Unknown action
action=record&schemaversion=1.0&name=abcdefghijklmnopqrstuvwxyz0123456|-1|name must be 1 to 31 bytes of text
action=record&schemaversion=1.0&name=Bay&camera=12|-1|camera must be 1 to 11
CASES
check "refused record: still two tours" 2 "$(grep -c '^id=[0-9]' "$catalogue")"

# Ten tours whose names and statuses are full of '&', each escaped to
# "&amp;": a list that cannot fit 4096 bytes is refused whole.
amps=$(printf '&%.0s' $(seq 31))
for slot in $(seq 0 9); do
  printf '[recordedtour%d]\nname=%s\nstatus=%s\nid=%d\ncamera=1\nloopdelay=60\n\n' \
    "$slot" "$amps" "${amps:0:11}" "$slot"
done > "$catalogue"
get 'action=list&schemaversion=1.0'
check "list too long: error code" -100 "$(el ErrorCode)"
check "list too long: no list" 0 "$(count ListSuccess)"
check "list too long: logged at LOG_ERR" 1 "$(logged 'syslog 3: Failed to generate ')"

# A client that has gone before the answer: the CGI's delivery gets EPIPE,
# which must neither kill it (SIGPIPE is at its default when it starts) nor
# be logged.
gone=$(QUERY_STRING='action=getschemaversions' LD_PRELOAD=$SYSLOG_SHIM \
  ASAN_OPTIONS=verify_asan_link_order=0 python3 - "$site/cgi-bin/tour" <<'PY'
import socket, subprocess, sys
ours, theirs = socket.socketpair()
ours.close()  # the client goes away
run = subprocess.run([sys.argv[1]], stdout=theirs, stderr=subprocess.PIPE, timeout=10)
print(run.returncode, len(run.stderr))
PY
)
check "client gone: exit status and nothing logged" "0 0" "$gone"
finish
