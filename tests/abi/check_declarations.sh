#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Compares the public headers with the linker version script, the one list of
# the exports: every export of the map is declared in a public header that
# recordedtour/recordedtour.h includes (else no program can call it), and
# every function and variable that a public header declares is exported
# (else a program that calls it does not link). One translation unit that
# includes the headers and takes the address of every export is compiled with
# the target's compiler: a name no header declares is an error; GCC's
# -aux-info lists the functions declared, each with its header, and the
# preprocessed headers give their extern variables (one declaration a line).
#
#   check_declarations.sh MAP HEADER_DIR[:HEADER_DIR...] CC [COMPILER_ARGS...]
set -euo pipefail
map=$1 header_dirs=$2 cc=$3
shift 3
here=$(dirname "$0")
work=$(mktemp -d "${TMPDIR:-/tmp}/tour-declarations-XXXXXX")
trap 'rm -rf "$work"' EXIT

exports=$(sh "$here/../../debian/symbols-from-map" "$map" \
  | awk '/^ / { split($1, s, "@"); if (s[1] != s[2]) print s[1] }' | LC_ALL=C sort)

{
  echo '#include <recordedtour/recordedtour.h>'
  echo 'void tour_exports_declared(void);'
  echo 'void tour_exports_declared(void) {'
  sed 's/.*/  (void)\&&;/' <<< "$exports"
  echo '}'
} > "$work/exports.c"
if ! LC_ALL=C "$cc" "$@" -fsyntax-only -aux-info "$work/functions" "$work/exports.c" 2> "$work/errors"; then
  undeclared=$(grep -o "'[A-Za-z_][A-Za-z0-9_]*' undeclared" "$work/errors" | cut -d"'" -f2 | sort -u || true)
  if [ -n "$undeclared" ]; then
    echo "exported by $map, but declared in no public header:"
    echo "$undeclared"
  else
    echo "the public headers do not compile:"; cat "$work/errors"
  fi
  exit 1
fi
"$cc" "$@" -E "$work/exports.c" > "$work/preprocessed"

# The declarations of the public headers, "name header:line" (functions) or
# "name header" (variables).
declared=$(
  awk -v dirs="$header_dirs" '
    BEGIN { n = split(dirs, dir, ":") }
    function public(file,   i) {
      for (i = 1; i <= n; i++) if (index(file, dir[i] "/") == 1) return 1
      return 0
    }
    # /* FILE:LINE:NC */ extern TYPE NAME (PARAMETERS);
    FILENAME ~ /functions$/ {
      where = $2; sub(/:[^:]*$/, "", where)
      file = where; sub(/:[^:]*$/, "", file)
      if (!public(file) || $4 != "extern") next
      line = $0; sub(/^\/\*[^*]*\*\/ /, "", line)
      # The name is the identifier before the first "(" that does not open
      # a declarator such as "(*name", i.e. that is followed by no "*".
      if (match(line, /[A-Za-z_][A-Za-z0-9_]* \([^*]/)) {
        name = substr(line, RSTART, RLENGTH); sub(/ .*/, "", name)
        print name " " where
      }
      next
    }
    /^# [0-9]+ "/ { file = $3; gsub(/"/, "", file); next }
    public(file) && /^extern / && !/\(/ {
      line = $0; sub(/[ \t]*(\[[^]]*\][ \t]*)*;.*/, "", line)
      if (match(line, /[A-Za-z_][A-Za-z0-9_]*$/)) print substr(line, RSTART) " " file
    }' "$work/functions" "$work/preprocessed" | LC_ALL=C sort -u)

unexported=$(LC_ALL=C join -v1 <(echo "$declared") <(echo "$exports") || true)
if [ -n "$unexported" ]; then
  echo "declared in a public header, but not exported by $map:"
  echo "$unexported"
  exit 1
fi
# Each export once: a name declared in two headers is listed twice.
missing=$(LC_ALL=C comm -13 <(cut -d' ' -f1 <<< "$declared" | sort -u) <(echo "$exports"))
if [ -n "$missing" ]; then
  # Declared (the unit compiled), but not where this script looks: not in
  # a public header, or in a form it does not read.
  echo "exported by $map, but not declared in a public header (${header_dirs//:/, }):"
  echo "$missing"
  exit 1
fi
echo "the $(wc -l <<< "$exports") exports of $map are the functions and variables that the public headers declare"
