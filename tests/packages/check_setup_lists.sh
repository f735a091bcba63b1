#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# scripts/setup.sh installs what a fresh machine needs to build the packages:
# every entry of the source package's Build-Depends (and -Arch, -Indep) of
# debian/control, and build-essential, which dpkg-buildpackage demands, must
# be in its list build_packages. A virtual entry (debhelper-compat) counts
# when a package of that list provides it. Packages that only the test steps
# need belong in test_packages: an entry of Build-Depends found only there is
# reported too, as is a package in both lists, or a list that setup.sh does
# not install.
#
#   check_setup_lists.sh <scripts/setup.sh> <debian/control>
set -euo pipefail
setup=$1 control=$2

# The two arrays, read from the script's own text (not by running it).
list_of() {
  local text
  text=$(sed -n "/^$1=(/,/)/p" "$setup")
  [ -n "$text" ] || { echo "setup.sh has no list $1" >&2; exit 1; }
  (eval "$text"; eval "printf '%s\n' \"\${$1[@]}\"")
}
mapfile -t build < <(list_of build_packages)
mapfile -t test_only < <(list_of test_packages)
in_list() {
  local want=$1 p
  shift
  for p in "$@"; do [ "$p" = "$want" ] && return 0; done
  return 1
}

# The names of the Build-Depends entries of the first paragraph, without
# version, architecture, profile or multiarch qualifiers; of alternatives
# (a | b) every name, as any of them would do.
build_depends() {
  awk 'BEGIN { IGNORECASE = 1 }
       /^$/ { exit }
       /^[^ \t]/ { take = ($0 ~ /^Build-Depends(-Arch|-Indep)?:/) ; sub(/^[^:]*:/, "")
                   if (take) print "," }
       take { print }' "$control" \
    | tr '\n' ' ' | tr ',' '\n' \
    | sed -e 's/([^)]*)//g' -e 's/\[[^]]*\]//g' -e 's/<[^>]*>//g' -e 's/:[a-z0-9]*//g' \
    | sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' | sed '/^$/d'
}
provided_by_build_list() {
  local want=$1 p provides
  for p in "${build[@]}"; do
    provides=$(dpkg-query -W -f='${Provides}' "$p" 2>/dev/null || true)
    if tr ',' '\n' <<< "$provides" | sed -e 's/(.*//' -e 's/[[:space:]]//g' | grep -qx "$want"; then
      echo "$p"; return 0
    fi
  done
  return 1
}

status=0
complain() { echo "FAIL $*"; status=1; }
mapfile -t entries < <(build_depends)
[ ${#entries[@]} -gt 0 ] || complain "no Build-Depends found in $control"
entries+=(build-essential)
for entry in "${entries[@]}"; do
  found=
  IFS='|' read -ra alternatives <<< "$entry"
  for alt in "${alternatives[@]}"; do
    alt=$(tr -d '[:space:]' <<< "$alt")
    if in_list "$alt" "${build[@]}"; then
      found="$alt"; break
    elif provider=$(provided_by_build_list "$alt"); then
      found="$alt (provided by $provider)"; break
    fi
  done
  if [ -n "$found" ]; then
    echo "ok   $entry: $found"
  else
    where="not in setup.sh"
    for alt in "${alternatives[@]}"; do
      alt=$(tr -d '[:space:]' <<< "$alt")
      in_list "$alt" "${test_only[@]}" && where="only in test_packages; move it to build_packages"
    done
    complain "$entry: $where"
  fi
done
for p in "${test_only[@]}"; do
  in_list "$p" "${build[@]}" && complain "$p is in both build_packages and test_packages"
done
grep -Eq '^packages=\("\$\{build_packages\[@\]\}" "\$\{test_packages\[@\]\}"\)' "$setup" \
  || complain "setup.sh does not install both lists (packages=(\"\${build_packages[@]}\" \"\${test_packages[@]}\"))"
echo "${#build[@]} packages in build_packages, ${#test_only[@]} in test_packages"
exit "$status"
