#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Compares the dynamic symbol table of the built library with the expected
# exports (one file per subsystem, a line name@NODE per symbol, NODE its
# version node), the library's version nodes with those the lists name
# (each node after the first inherits the one before it), and its run-time
# dependencies with GLib and the C library. The platform libraries, whose sonames follow, are opened
# on first use: none of them may be NEEDED, and every function the library
# calls of them is an undefined weak reference, so that a program's own
# definitions are exported to it.
#
#   check_exports.sh LIBRARY EXPORTS_DIR [PLATFORM_SONAME...]
set -euo pipefail
so=$1 expected_dir=$2
shift 2

expected=$(cat "$expected_dir"/*.txt | grep -v '^#' | sed '/^$/d' | LC_ALL=C sort)
actual=$(nm -D --defined-only --with-symbol-versions "$so" | awk '$2 != "A" {print $3}' \
  | sed 's/@@/@/' | LC_ALL=C sort)
if [ "$expected" != "$actual" ]; then
  echo "exported symbols differ (< expected, > actual):"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi

# The version nodes, oldest first, each after the first with the one before
# it as its parent: a program linked against an older node keeps finding its
# symbols in every later library.
nodes=$(sed 's/.*@//' <<< "$expected" | sort -uV)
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
echo "$(echo "$expected" | wc -l) exports as expected, in the nodes $(echo $nodes)"
