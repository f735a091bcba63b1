#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# The CGI's requests, every action of the whole road, as a table through
# lighttpd (examples/web/serve.sh starts it and the daemon on 127.0.0.1
# and a free port); cgi_requests.py sends them and checks each answer.
#
#   cgi_requests.sh <examples' fixture work dir> <lighttpd> <xmllint>
. "$(dirname "$0")/../examples/common.sh" "$1"
lighttpd=$2 xmllint=$3
web=$(dirname "$0")/../../examples/web
tourctl init >/dev/null
mkfifo "$DEV_ROOT/serving"
export STATUSCACHE_SIM_DIR=$DEV_ROOT/web/statuscache
LIGHTTPD=$lighttpd SERVE_PRELOAD=$SYSLOG_SHIM bash "$web/serve.sh" "$EXAMPLES" "$DEV_ROOT/web" \
  > "$DEV_ROOT/serving" &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -f "/dev/shm/sem.$DEV_SEM"' EXIT
read -r -t 30 _ url < "$DEV_ROOT/serving" || { echo "the CGI could not be served"; exit 1; }
tourctl sim position 1200 -350 4000 >/dev/null
# The script runs tourctl as common.sh defines it.
TOURCTL_FUNCTION=". '$1/env'; $(declare -f tourctl)" python3 "$(dirname "$0")/cgi_requests.py" \
  "$url" "$xmllint" "$DEV_ROOT" "$EXAMPLES/recordedtour_cgi" "$SYSLOG_SHIM"
