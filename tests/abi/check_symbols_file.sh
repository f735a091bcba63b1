#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Compares the exports of a built library with a Debian symbols file: the
# symbols that dpkg-gensymbols finds in the library, as the package build
# reads them (name@NODE, NODE@NODE for a version node, name@Base for an
# unversioned one), must be exactly those that the file lists. The names
# are compared, not dpkg-gensymbols -c4's verdict, which lets a symbol that
# the library lacks go when it came with the version being built; the
# package build's -c4 sees the rest. VERSION is the version of the package.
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
dpkg-gensymbols -q -p"$package" -v"$version" -e"$so_file" -O"$work/library"
names() { awk '/^ / { print $1 }' "$1" | LC_ALL=C sort; }
if [ "$(names "$symbols")" != "$(names "$work/library")" ]; then
  echo "$symbols and the exports of $so differ (< file, > library):"
  diff <(names "$symbols") <(names "$work/library") || true
  exit 1
fi
echo "$symbols lists the $(names "$symbols" | wc -l) exports of $so"
