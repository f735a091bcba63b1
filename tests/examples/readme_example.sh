#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# The README's C example is examples/list/list_tours.c: its first ```c block
# must be that file, less the file's two licence lines and the blank line
# after them.
#
#   readme_example.sh <README.md> <list_tours.c>
set -euo pipefail
readme=$1 source=$2
block=$(awk '/^```c$/ {inside = 1; next} inside && /^```$/ {exit} inside' "$readme")
[ -n "$block" ] || { echo "no \`\`\`c block in $readme"; exit 1; }
if ! diff -u <(tail -n +4 "$source") <(printf '%s\n' "$block"); then
  echo "README's C example differs from $source (diff above: file, then README)"
  exit 1
fi
echo "README's C example is $source"
