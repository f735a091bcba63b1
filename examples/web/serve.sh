#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Serves the web page of examples/web with the recorded-tour CGI beside it,
# through lighttpd on 127.0.0.1, and runs the tour daemon that the CGI sends
# its commands to. Everything runs as the current user (lighttpd has no
# server.username here), so the CGI and the daemon share the catalogue's
# semaphore; nothing listens beyond the loopback address.
#
#   serve.sh <programs> <run dir> [port]
#
# <programs> holds tour_daemon, recordedtour_cgi and, for the joystick of the
# simulated camera, sim_head_cgi. <run dir> receives lighttpd.conf, the logs
# and the daemon's socket. Without a port, a free one is taken. When both
# are up, it prints "serving http://127.0.0.1:<port>/"; SIGINT or SIGTERM
# stops both (the daemon stores a recording under way first).
#
# Environment: STATUSCACHE_SIM_DIR, the simulated status cache's store
# (default <run dir>/statuscache), is handed to the daemon and the CGIs;
# SERVE_PRELOAD, if set, is preloaded into them
# (the tests' stand-in for syslog); LIGHTTPD names the server.
set -euo pipefail
programs=$(realpath "$1") run=$2 port=${3:-}
page=$(realpath "$(dirname "$0")")
lighttpd=${LIGHTTPD:-$(command -v lighttpd || echo /usr/sbin/lighttpd)}
mkdir -p "$run"
run=$(realpath "$run")
[ -n "$port" ] || port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
sock=$run/tour_daemon.sock
preload=${SERVE_PRELOAD:-}
export STATUSCACHE_SIM_DIR=${STATUSCACHE_SIM_DIR:-$run/statuscache}
mkdir -p "$STATUSCACHE_SIM_DIR"

daemon= server=
stop() {
  trap - EXIT INT TERM
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  [ -z "$daemon" ] || kill -TERM "$daemon" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap 'stop; exit 0' INT TERM
trap stop EXIT

: > "$run/daemon.out"
LD_PRELOAD=$preload ASAN_OPTIONS=verify_asan_link_order=0 \
  "$programs/tour_daemon" --socket "$sock" >> "$run/daemon.out" 2> "$run/daemon.log" &
daemon=$!
for _ in $(seq 200); do
  grep -q '^tour_daemon: listening' "$run/daemon.out" && break
  kill -0 "$daemon" 2>/dev/null || { cat "$run/daemon.log" >&2; exit 1; }
  sleep 0.05
done

# The page's files are served as they are; /cgi-bin/tour and
# /cgi-bin/simhead are the programs. The headers keep the page to its own
# files and scripts.
simhead=
[ -x "$programs/sim_head_cgi" ] && simhead="\"/cgi-bin/simhead\" => \"$programs/sim_head_cgi\","
cat > "$run/lighttpd.conf" <<CONF
server.document-root = "$page"
server.bind = "127.0.0.1"
server.port = $port
server.modules = ( "mod_access", "mod_alias", "mod_setenv", "mod_cgi" )
server.errorlog = "$run/lighttpd.log"
index-file.names = ( "index.html" )
url.access-deny = ( ".sh", ".c" )
mimetype.assign = ( ".html" => "text/html; charset=utf-8", ".css" => "text/css; charset=utf-8",
                    ".js" => "text/javascript; charset=utf-8" )
alias.url = ( $simhead "/cgi-bin/tour" => "$programs/recordedtour_cgi" )
setenv.set-environment = ( "TOUR_DAEMON_SOCKET" => "$sock",
                           "STATUSCACHE_SIM_DIR" => "$STATUSCACHE_SIM_DIR",
                           "LD_PRELOAD" => "$preload",
                           "ASAN_OPTIONS" => "verify_asan_link_order=0:detect_leaks=1" )
setenv.add-response-header = ( "Content-Security-Policy" => "default-src 'self'",
                               "X-Content-Type-Options" => "nosniff",
                               "Cache-Control" => "no-store" )
\$HTTP["url"] =~ "^/cgi-bin/" { cgi.assign = ( "" => "" ) }
CONF
# The CGIs' stderr (the tests' syslog stand-in writes there) goes to the
# server's error log.
env -u LD_PRELOAD "$lighttpd" -D -f "$run/lighttpd.conf" 2>> "$run/lighttpd.log" &
server=$!
for _ in $(seq 200); do
  (exec 3<> "/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  kill -0 "$server" 2>/dev/null || { cat "$run/lighttpd.log" >&2; exit 1; }
  sleep 0.05
done
echo "serving http://127.0.0.1:$port/"
wait "$server"
