#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# The stand-ins stay light: neither needs libstdc++, libgcc_s or GIO; the
# event bus's link to other processes is the module eventbus1/dbus-link.so
# beside it, which alone needs GIO.
set -euo pipefail
statuscache=$1 eventbus=$2
source "$(dirname "${BASH_SOURCE[0]}")/../harness/assert.sh"
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }

for lib in "$statuscache" "$eventbus"; do
  bad=$(needed "$lib" | grep -E '^lib(stdc\+\+|gcc_s|gio-2\.0|gmodule-2\.0)\.so' || true)
  [ -z "$bad" ] || fail_now "$(basename "$lib") needs $bad"
done
module=$(dirname "$eventbus")/eventbus1/dbus-link.so
[ -f "$module" ] || fail_now "no module $module"
needed "$module" | grep -q '^libgio-2\.0\.so' || fail_now "the module does not need GIO"
readelf -d "$module" | grep -q '(SONAME)' && fail_now "the module has a soname"
readelf --dyn-syms -W "$module" | grep -q ' eventbus_link_module_ops$' \
  || fail_now "the module does not export eventbus_link_module_ops"
others=$(nm -D --defined-only "$eventbus" | awk '{print $3}' | grep -Ev '^(event|subscribe|eventbus)_' || true)
[ -z "$others" ] || fail_now "the bus exports more than its interface: $(echo $others | head -c 300)"
echo "stand-ins: $(needed "$eventbus" | tr '\n' ' ')"
