#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Compares the versioned exports of the built library with the Debian symbols
# file, which the package build checks at its strictest level: a new or
# removed export shows here first, before a package is built.
# scripts/update-abi.sh brings the file up to date.
set -euo pipefail
so=$1 symbols=$2
expected=$(sed -n 's/^ \([^ ]*\) .*/\1/p' "$symbols" | sort)
actual=$(nm -D --defined-only --with-symbol-versions "$so" | awk '{print $3}' \
  | sed 's/@@/@/; /@/!s/.*/&@&/' | sort)
if [ "$expected" != "$actual" ]; then
  echo "$symbols differs from the exports of $so (< file, > library):"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
echo "$symbols lists the $(echo "$actual" | wc -l) versioned exports"
