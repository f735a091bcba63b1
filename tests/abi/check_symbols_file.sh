#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Compares the exports of a built library with a Debian symbols file the way
# the package build does, with dpkg-gensymbols at its strictest level (-c4):
# an export the file does not list, or a listed one the library does not
# export, fails, and dpkg-gensymbols prints the difference. The package is
# the one the file's first line names; VERSION is the version that
# dpkg-gensymbols gives a symbol the file does not list, in that difference.
#
#   check_symbols_file.sh <library> <symbols file> <version>
set -euo pipefail
so=$1 symbols=$(realpath "$2") version=$3
so_file=$(realpath "$so")
command -v dpkg-gensymbols >/dev/null \
  || { echo "dpkg-gensymbols not found: run scripts/setup.sh (dpkg-dev)"; exit 1; }
package=$(awk 'NR == 1 { print $2 }' "$symbols")
[ -n "$package" ] || { echo "$symbols names no package on its first line"; exit 1; }
grep -q '^\* Build-Depends-Package: ' "$symbols" \
  || { echo "$symbols names no Build-Depends-Package"; exit 1; }
# Run where no debian/ directory is, so that it reads no other file.
work=$(mktemp -d "${TMPDIR:-/tmp}/tour-symbols-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
if ! dpkg-gensymbols -c4 -p"$package" -v"$version" -e"$so_file" -I"$symbols" -O/dev/null 2>&1; then
  echo "$symbols and the exports of $so differ (- file, + library)"
  exit 1
fi
echo "$symbols lists the $(grep -c '^ ' "$symbols") exports of $so"
