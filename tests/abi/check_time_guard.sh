#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# The public headers accept a caller compiled with the library's width of
# time_t and refuse, with their own #error naming the flag to use, one
# compiled with the other width. On a 32-bit target both widths exist, and
# the real headers are compiled both ways. On every target the headers are
# also compiled as generated for the other width (<other include dir>), so
# that the refusal itself is exercised where the C library has one width.
#
#   check_time_guard.sh <library time bits> <pointer bytes> <caller.c>
#       <other include dir> <cc> <compile arguments...>
set -euo pipefail
lib_bits=$1 pointer=$2 caller=$3 other=$4
compiler=$5
shift 5
includes=("$@")
work=$(mktemp -d "${TMPDIR:-/tmp}/tour-timeguard-XXXXXX")
trap 'rm -rf "$work"' EXIT

with64=(-D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64)
lfs=()
[ "$pointer" = 4 ] && lfs=(-D_FILE_OFFSET_BITS=64)
ask64="compile with -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64"
ask32="compile without -D_TIME_BITS=64"
if [ "$lib_bits" = 64 ]; then
  own=("${with64[@]}") wrong=("${lfs[@]}") wrong_says=$ask64 other_says=$ask32
  [ "$pointer" = 4 ] || own=()
else
  own=("${lfs[@]}") wrong=("${with64[@]}") wrong_says=$ask32 other_says=$ask64
fi

status=0 n=0
# expect <name> <accept|refuse> <message> <extra arguments...>
expect() {
  local name=$1 want=$2 message=$3
  shift 3
  n=$((n + 1))
  if "$compiler" "$@" "${includes[@]}" -std=c99 -pedantic -Wall -Wextra -Werror -fsyntax-only "$caller" \
      >"$work/$n.log" 2>&1; then
    got=accept
  else
    got=refuse
  fi
  if [ "$got" != "$want" ]; then
    echo "FAIL $name: the headers should $want it, and do not ($*):"; cat "$work/$n.log"; status=1; return
  fi
  if [ "$want" = refuse ]; then
    if ! grep -q "#error \"librecordedtour was built with .*$message" "$work/$n.log" \
        || [ "$(grep -c ': error: ' "$work/$n.log")" -ne 1 ]; then
      echo "FAIL $name: refused, but not with the one #error naming '$message':"
      cat "$work/$n.log"; status=1; return
    fi
  fi
  if [ "$got" = accept ]; then got=accepted; else got=refused; fi
  echo "ok   $name: $got${message:+ ($message)}"
}

echo "library: $lib_bits-bit time_t, $pointer-byte pointers"
expect "the library's flags" accept "" "${own[@]}"
if [ "$pointer" = 4 ]; then
  expect "the other width of time_t" refuse "$wrong_says" "${wrong[@]}"
fi
expect "headers of the other width, the caller's flags" refuse "$other_says" -I"$other" "${own[@]}"
exit "$status"
