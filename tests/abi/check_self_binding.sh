#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Checks that each shared object binds its calls of its own functions inside
# itself: no dynamic relocation of the object names a function that the
# object defines. Such a relocation is resolved in the process's global
# scope at run time, where a definition of the same name in the program or
# in any library loaded before the object would take the call. Relocations
# against the object's own variables (copy relocations, the ABI's data) are
# not functions and stay.
#
#   check_self_binding.sh OBJDUMP READELF OBJECT...
set -euo pipefail
objdump=$1 readelf=$2
shift 2

status=0
for object in "$@"; do
  # The functions the object defines (dynamic symbols of type FUNC or
  # IFUNC that are not undefined), without their versions.
  defined=$("$readelf" -W --dyn-syms "$object" \
    | awk '($4 == "FUNC" || $4 == "IFUNC") && $7 != "UND" {print $8}' \
    | sed 's/@.*//' | sort -u)
  # The symbols named by its dynamic relocations, without version or addend.
  named=$("$objdump" -R "$object" \
    | awk 'NF >= 3 && $1 ~ /^[0-9a-f]+$/ {print $3}' \
    | sed -e 's/@.*//' -e 's/[+-]0x[0-9a-f]*$//' | sort -u)
  [ -n "$defined" ] || { echo "FAIL $object: no function defined (not a shared object?)"; status=1; continue; }
  self=$(comm -12 <(echo "$defined") <(echo "$named"))
  if [ -n "$self" ]; then
    echo "FAIL $object: dynamic relocations name its own functions:"
    sed 's/^/  /' <<< "$self"
    status=1
  else
    echo "ok   $object: $(wc -l <<< "$defined") functions defined, none named by its $(wc -l <<< "$named") relocated symbols"
  fi
done
exit $status
