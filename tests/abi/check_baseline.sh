#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Compares the ABI of the built library with the baseline of its architecture
# (abi/<arch>/librecordedtour.so.1.abi, made by scripts/update-abi.sh at a
# release): an incompatible change (a removed or changed function, a record or
# enum that changed size or layout) fails; a compatible one (a new export)
# passes with the report printed, as a reminder to update the baseline at the
# release. First the linker version script MAP: a node that the baseline
# records was released and never changes, so its names in the map must be
# exactly those of the baseline; a new export goes into a new node. Exits 77
# (ctest: skipped) when the architecture has no baseline.
#
#   check_baseline.sh LIBRARY HEADER_DIR BASELINE_DIR ARCH MAP
set -euo pipefail
so=$1 headers=$2 baseline_dir=$3 arch=$4 map=$5
baseline=$baseline_dir/$arch/librecordedtour.so.1.abi
if [ ! -f "$baseline" ]; then
  echo "SKIPPED: no ABI baseline for $arch ($baseline); scripts/update-abi.sh makes one"
  exit 77
fi
released=$(sed -n "s/^ *<elf-symbol name='\([^']*\)'.* version='\([^']*\)'.*/\1@\2/p" "$baseline" \
  | LC_ALL=C sort)
mapped=$(sh "$(dirname "$0")/../../debian/symbols-from-map" "$map" | awk -v released="$released" '
  BEGIN { n = split(released, r, "\n"); for (i = 1; i <= n; i++) { sub(/.*@/, "", r[i]); node[r[i]] = 1 } }
  /^ / { split($1, s, "@"); if (s[1] != s[2] && (s[2] in node)) print $1 }' | LC_ALL=C sort)
if [ "$released" != "$mapped" ]; then
  echo "the released nodes of $map differ from $baseline (< baseline, > map):"
  diff <(echo "$released") <(echo "$mapped") || true
  echo "a released node never changes: a new export goes into a new node, for a raised minor version"
  exit 1
fi

command -v abidiff >/dev/null || { echo "abidiff not found: run scripts/setup.sh (abigail-tools)"; exit 1; }

current=$(mktemp "${TMPDIR:-/tmp}/tour-abi-XXXXXX")
trap 'rm -f "$current"' EXIT
abidw --headers-dir "$headers" --drop-private-types --no-show-locs \
  --no-corpus-path --no-comp-dir-path --out-file "$current" "$so"

status=0
report=$(abidiff "$baseline" "$current" 2>&1) || status=$?
# abidiff's status is a bit field: 1 error, 2 usage error, 4 an ABI change,
# 8 an incompatible ABI change.
if (( status & 3 )); then
  echo "abidiff could not compare (status $status):"; echo "$report"; exit 1
fi
# abidiff reserves 8 for removed symbols; a changed function or variable (a
# record passed by pointer that changed size or layout, a changed parameter)
# is 4 like an added one. Only additions are compatible.
changed=$(echo "$report" | { grep -E '^(Functions|Variables|Function symbols|Variable symbols) changes summary' || true; } \
  | { grep -Eo '[0-9]+ (Removed|Changed)' || true; } | awk '{n += $1} END {print n + 0}')
if (( status & 8 )) || (( changed > 0 )); then
  echo "INCOMPATIBLE ABI change against $baseline:"; echo "$report"; exit 1
elif (( status & 4 )); then
  echo "compatible ABI change against $baseline (scripts/update-abi.sh records it):"
  echo "$report"
else
  echo "ABI identical to $baseline"
fi
echo "the released nodes $(sed 's/.*@//' <<< "$released" | sort -uV | xargs) of $map are those of $baseline"
