#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# A cross build may use nothing of the build machine's own architecture: no
# host library or header directory in any compile or link command or in what
# pkg-config and CMake found, no bare -L/usr/lib, and every program and
# library it built is for the target.
#   check_host_paths.sh BUILD_DIR HOST_MULTIARCH TARGET_MULTIARCH TARGET_MACHINE
set -euo pipefail
build=$1 host=$2 target=$3 machine=$4
status=0

host_dirs="(/usr)?/lib/$host|/usr/include/$host|/usr/lib/gcc/$host"
# -L/usr/lib or -L/lib alone (not a multiarch directory below them).
bare_libdir='-L/(usr/)?lib/?([[:space:]"]|$)'
files=$(find "$build" \( -name flags.make -o -name link.txt -o -name build.make \
  -o -name '*.pc' -o -name CMakeCache.txt -o -name 'RecordedTour*.cmake' \) \
  -not -path '*/CMakeFiles/CMakeScratch/*' -not -path '*/CMakeFiles/[0-9]*/*')
for f in $files; do
  if grep -Eq "$host_dirs" "$f"; then
    echo "host directory in $f:"; grep -En "$host_dirs" "$f" | head -5; status=1
  fi
  if grep -Eq -- "$bare_libdir" "$f"; then
    echo "bare -L/usr/lib in $f:"; grep -En -- "$bare_libdir" "$f" | head -5; status=1
  fi
done

# What pkg-config gave for GLib lies in the target's directories.
for var in GLIB_LIBRARY_DIRS GLIB_INCLUDE_DIRS GLIB_LINK_LIBRARIES; do
  value=$(sed -n "s/^${var}:INTERNAL=//p" "$build/CMakeCache.txt")
  for v in ${value//;/ }; do
    case "$v" in
      /usr/lib/"$target"|/usr/lib/"$target"/*|/usr/include|/usr/include/*) ;;
      *) echo "$var holds $v, outside the target's directories"; status=1 ;;
    esac
  done
done

count=0
while IFS= read -r -d '' f; do
  m=$(readelf -h "$f" 2>/dev/null | sed -n 's/^ *Machine: *//p') || true
  [ -n "$m" ] || continue
  count=$((count + 1))
  if [ "$m" != "$machine" ]; then
    echo "$f is for $m, not $machine"; status=1
  fi
done < <(find "$build" -type f \( -perm -u+x -o -name '*.so*' -o -name '*.o' \) \
  -not -path '*/CMakeFiles/[0-9]*/*' -print0)
[ "$count" -gt 0 ] || { echo "no ELF file found in $build"; status=1; }
[ "$status" -eq 0 ] && echo "$count ELF files, all $machine; no host path in the build files"
exit "$status"
