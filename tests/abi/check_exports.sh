#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Compares the exports of the built library with its linker version script,
# the one list of them: the Debian symbols file made from the script
# (debian/symbols-from-map, as the package build makes it) must list exactly
# the library's dynamic symbols, each in its node, as dpkg-gensymbols reads
# them (check_symbols_file.sh), and the library must define the script's nodes,
# oldest first, each after the first with the one before it as its parent.
# Then its run-time dependencies: GLib and the C library. The platform
# libraries, whose sonames follow, are opened on first use: none of them may
# be NEEDED, and every function the library calls of them is an undefined
# weak reference, so that a program's own definitions are exported to it.
#
#   check_exports.sh LIBRARY MAP VERSION [PLATFORM_SONAME...]
set -euo pipefail
so=$1 map=$2 version=$3
shift 3
here=$(dirname "$0")

work=$(mktemp -d "${TMPDIR:-/tmp}/tour-exports-XXXXXX")
trap 'rm -rf "$work"' EXIT
symbols=$work/librecordedtour1.symbols
sh "$here/../../debian/symbols-from-map" "$map" "$version" > "$symbols"
if ! report=$(bash "$here/check_symbols_file.sh" "$so" "$symbols" "$version" 2>&1); then
  echo "$report"
  echo "(that symbols file is the one made from $map)"
  exit 1
fi

# The version nodes, oldest first, each after the first with the one before
# it as its parent: a program linked against an older node keeps finding its
# symbols in every later library.
nodes=$(awk '/^ / { split($1, s, "@"); if (s[1] == s[2]) print s[1] }' "$symbols" | sort -V)
defined=$(readelf -V "$so" | awk '
  /^Version definition/ { in_definitions = 1; next }
  /^Version/ { in_definitions = 0 }
  in_definitions && /Flags: none/ { node = $NF; print node; next }
  in_definitions && /Parent 1:/ { print node " < " $NF }' | sort -V)
want=$(prev=; while read -r node; do
  echo "$node"; [ -n "$prev" ] && echo "$node < $prev"; prev=$node
done <<< "$nodes" | sort -V)
if [ "$defined" != "$want" ]; then
  echo "version nodes differ (< expected, > actual; 'A < B': A inherits B):"
  diff <(echo "$want") <(echo "$defined") || true
  exit 1
fi

soname=$(readelf -d "$so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = librecordedtour.so.1 ] || { echo "SONAME is '$soname'"; exit 1; }

needed=$(readelf -d "$so" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
for platform in "$@"; do
  if grep -qxF "$platform" <<< "$needed"; then
    echo "platform library $platform is NEEDED: it is to be opened on first use"
    exit 1
  fi
done
bad=$(grep -Ev '^lib(glib-2\.0|gobject-2\.0|c|m|pthread|dl)\.so|^ld-linux' <<< "$needed" || true)
if [ -n "$bad" ]; then
  echo "unexpected run-time dependencies: $bad"
  exit 1
fi
weak=$(nm -D --undefined-only "$so" | awk '$1 == "w" {print $2}')
for f in sc_get_group event_consumer_new event_consumer_subscribe event_free; do
  grep -qxF "$f" <<< "$weak" || { echo "$f is not an undefined weak reference"; exit 1; }
done
echo "the $(grep -c '^ ' "$symbols") dynamic symbols of $so are those of $map, in its nodes $(echo $nodes)"
