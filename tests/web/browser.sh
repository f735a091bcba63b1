#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# The web page of examples/web in a real browser: the daemon, lighttpd and
# the CGIs of the examples' fixture are started by examples/web/serve.sh on
# 127.0.0.1 and a free port, and browser.py drives Debian's Chromium
# headless through Selenium along the operator's whole road. Skipped (77)
# with the reason where Chromium, its driver or Selenium is missing. The
# screenshots stay in <work>/web-screenshots.
#
#   browser.sh <examples' fixture work dir> <lighttpd> <examples/web>
. "$(dirname "$0")/../examples/common.sh" "$1"
lighttpd=$2 web=$3
for need in /usr/bin/chromium:chromium /usr/bin/chromedriver:chromium-driver; do
  [ -x "${need%%:*}" ] || { echo "SKIPPED: ${need%%:*} is missing (scripts/setup.sh installs ${need#*:})"; exit 77; }
done
/usr/bin/python3 -c 'import selenium' 2>/dev/null ||
  { echo "SKIPPED: Selenium is missing (scripts/setup.sh installs python3-selenium)"; exit 77; }

shots=$1/web-screenshots
rm -rf "$shots" && mkdir -p "$shots"
tourctl init >/dev/null
# The daemon is started untraced when the suite runs under valgrind
# (through env, a program of /usr/bin): a memcheck of it is
# web.daemon_protocol's, and this road keeps its timing.
mkfifo "$DEV_ROOT/serving"
LIGHTTPD=$lighttpd SERVE_PRELOAD=$SYSLOG_SHIM /usr/bin/env bash "$web/serve.sh" "$EXAMPLES" "$DEV_ROOT/web" \
  > "$DEV_ROOT/serving" &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -f "/dev/shm/sem.$DEV_SEM"' EXIT
read -r -t 30 serving url < "$DEV_ROOT/serving" || { echo "the page could not be served"; exit 1; }
echo "$serving $url"
status=0
timeout 180 /usr/bin/python3 "$(dirname "$0")/browser.py" "$url" "$shots" "$DEV_ROOT/etc/recordedtour" || status=$?
if [ "$status" -ne 0 ]; then
  echo "daemon's log:"; cat "$DEV_ROOT/web/daemon.log" || true
  echo "server's log:"; tail -n 40 "$DEV_ROOT/web/lighttpd.log" || true
  exit 1
fi
ls "$shots"
