#!/usr/bin/env bash
# tourctl respond: the printed response is the one the CGI would send (its
# Content-Length matches its body, which xmllint parses), --body prints the
# body alone, and wrong command lines are refused. "respond list" reads the
# catalogue at its fixed path, so it is left out here.
set -euo pipefail
tourctl=$1 xmllint=$2
fail() { echo "FAIL: $*"; exit 1; }

check() { # check EXPECTED_TEXT ARGS...: full response, then --body
  local want=$1; shift
  local header length
  "$tourctl" "$@" > "$dir/full"
  "$tourctl" "$@" --body > "$dir/body"
  header=$(head -c 17 "$dir/full")
  [ "$header" = $'HTTP/1.0 200 OK\r' ] || fail "$*: status line '$header'"
  length=$(sed -n 's/^Content-Length: \([0-9]*\)\r$/\1/p' "$dir/full")
  [ "$length" = "$(stat -c %s "$dir/body")" ] || fail "$*: Content-Length $length"
  cmp -s <(tail -c "$length" "$dir/full") "$dir/body" || fail "$*: --body differs"
  "$xmllint" --noout "$dir/body" || fail "$*: body not well-formed"
  grep -qF -- "$want" "$dir/body" || fail "$*: no '$want' in $(cat "$dir/body")"
}

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

check '<GeneralSuccess/>' respond success
check '<RecordingId>-1</RecordingId>' respond record -1
check 'SchemaVersion="2.0"><Success><GetSchemaVersionsSuccess><SchemaVersion><VersionNumber>1.0<' \
  respond schema --version 2.0
check '<ErrorCode>7</ErrorCode><ErrorDescription>a &lt; b &amp; c</ErrorDescription>' \
  respond error 7 'a < b & c'

for bad in "respond record" "respond record x" "respond error 7" "respond success extra" \
    "respond schema --version" "respond schema --version nan"; do
  set +e
  # shellcheck disable=SC2086
  "$tourctl" $bad > /dev/null 2>&1
  rc=$?
  set -e
  [ "$rc" = 2 ] || fail "'$bad' exited $rc, not 2"
done
echo "tourctl respond: all checks passed"
