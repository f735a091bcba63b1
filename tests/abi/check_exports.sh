#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Compares the dynamic symbol table of the built library with the expected
# exports (one file per subsystem), and its run-time dependencies with GLib,
# the C library and the platform libraries.
set -euo pipefail
so=$1 expected_dir=$2

expected=$(cat "$expected_dir"/*.txt | grep -v '^#' | sed '/^$/d' | sort)
actual=$(nm -D --defined-only "$so" | awk '{print $3}' | sed 's/@.*//' \
  | grep -v '^RECORDEDTOUR_' | sort)
if [ "$expected" != "$actual" ]; then
  echo "exported symbols differ (< expected, > actual):"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi

soname=$(readelf -d "$so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = librecordedtour.so.1 ] || { echo "SONAME is '$soname'"; exit 1; }

bad=$(readelf -d "$so" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' \
  | grep -Ev '^lib(glib-2\.0|gobject-2\.0|c|m|pthread)\.so|^ld-linux' \
  | grep -Ev "^lib(${TOUR_PLATFORM_LIBS:-statuscache|eventbus})\.so" || true)
if [ -n "$bad" ]; then
  echo "unexpected run-time dependencies: $bad"
  exit 1
fi
echo "$(echo "$expected" | wc -l) exports as expected"
