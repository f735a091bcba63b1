#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Compares the exports of a built library with its Debian symbols file,
# which the package build checks at its strictest level: a new or removed
# export shows here first, before a package is built. Versioned exports are
# name@VERSION, unversioned ones (the stand-in platform libraries) name@Base.
# scripts/update-abi.sh brings the files up to date.
#
#   check_symbols_file.sh <library> <symbols file>
set -euo pipefail
so=$1 symbols=$2
# shellcheck source=../../scripts/symbols.sh
source "$(dirname "$0")/../../scripts/symbols.sh"
expected=$(sed -n 's/^ \([^ ]*\) .*/\1/p' "$symbols" | LC_ALL=C sort)
actual=$(tour_debian_symbols "$so")
if [ "$expected" != "$actual" ]; then
  echo "$symbols differs from the exports of $so (< file, > library):"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
# A symbol of the version node NAME_M.N came with version M.N.0: the minimum
# version that a package using it must depend on.
wrong=$(awk '/^ / && $1 ~ /@[A-Z_]+_[0-9]+\.[0-9]+$/ {
  node = $1; sub(/.*_/, "", node); if ($2 != node ".0") print }' "$symbols")
if [ -n "$wrong" ]; then
  echo "$symbols gives symbols another version than their node's:"; echo "$wrong"
  exit 1
fi
grep -q '^\* Build-Depends-Package: ' "$symbols" \
  || { echo "$symbols names no Build-Depends-Package"; exit 1; }
echo "$symbols lists the $(echo "$actual" | wc -l) exports"
