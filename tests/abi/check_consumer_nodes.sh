#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Checks which version nodes of librecordedtour.so.1 a consumer needs, then
# runs it with the library of LIBRARY_DIR (natively, ldd checks that it is
# that library it loads): a consumer of the 1.0 node alone must need nothing
# newer and run with every later library.
#
#   check_consumer_nodes.sh CONSUMER LIBRARY_DIR NODE...
set -euo pipefail
consumer=$1 libdir=$2
shift 2
want=$(printf '%s\n' "$@" | sort -V)
needed=$(readelf -V "$consumer" | awk '
  /^Version needs/ { in_needs = 1; next }
  /^Version/ { in_needs = 0 }
  in_needs && /File:/ { file = $0; sub(/.*File: */, "", file); sub(/ .*/, "", file); next }
  in_needs && file == "librecordedtour.so.1" && /Name:/ { print $3 }' | sort -V)
if [ "$needed" != "$want" ]; then
  echo "$consumer needs the nodes [$(echo $needed)] of librecordedtour.so.1, expected [$(echo $want)]"
  exit 1
fi
export LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
if [ -z "${TOUR_TEST_EMULATOR:-}" ]; then
  lib=$(ldd "$consumer" | awk '$1 == "librecordedtour.so.1" {print $3}')
  [ "$(realpath "$lib")" = "$(realpath "$libdir/librecordedtour.so.1")" ] \
    || { echo "$consumer loads librecordedtour.so.1 from '$lib', not from $libdir"; exit 1; }
fi
${TOUR_TEST_EMULATOR:-} "$consumer"
echo "$consumer needs $(echo $needed) and ran with $libdir/librecordedtour.so.1"
