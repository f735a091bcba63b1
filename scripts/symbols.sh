# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers
# shellcheck shell=bash

# tour_debian_symbols <library>: the library's exports as a Debian symbols
# file names them, sorted: name@VERSION for a versioned export, VERSION@VERSION
# for a version node, name@Base for an unversioned export.
tour_debian_symbols() {
  nm -D --defined-only --with-symbol-versions "$1" \
    | awk '{ s = $3; sub(/@@/, "@", s)
             if (s !~ /@/) s = ($2 == "A") ? s "@" s : s "@Base"
             print s }' | LC_ALL=C sort
}

# tour_write_symbols <library> <package> <dev package> <symbols file> <version>:
# rewrites the symbols file from the library's exports; a symbol already
# listed keeps the version that introduced it, a new one gets <version>.
tour_write_symbols() {
  local so=$1 package=$2 dev=$3 symbols=$4 version=$5 soname tmp sym old
  soname=$(readelf -d "$so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  tmp=$(mktemp)
  {
    echo "$soname $package #MINVER#"
    echo "* Build-Depends-Package: $dev"
    tour_debian_symbols "$so" | while read -r sym; do
      old=$(grep -F " $sym " "$symbols" 2>/dev/null | awk '{print $2}' || true)
      echo " $sym ${old:-$version}"
    done
  } > "$tmp"
  mv "$tmp" "$symbols"
  echo "update-abi: $symbols with $(grep -c '^ ' "$symbols") symbols"
}
