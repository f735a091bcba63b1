#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Builds the Debian packages (scripts/package.sh), checks every one with
# lintian, and tests them in a throwaway root, never the machine's own /usr.
#
# lintian fails the run on any error or warning. It also shows the pedantic
# and informational tags; those that stay are overridden, each with its
# reason, in debian/<package>.lintian-overrides (and listed in
# CONTRIBUTING.md), so a new one shows up here as the only tag printed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/package.sh build-deb
debs=(build-deb/*.deb)
echo "lintian: ${#debs[@]} packages"
# "running with root privileges is not recommended" is lintian's remark on
# the user (the test command runs as root), not on a package.
lintian --fail-on error,warning --display-info --pedantic "${debs[@]}" \
  2> >(grep -v 'running with root privileges is not recommended' >&2) \
  || { echo "package test: lintian reports errors or warnings" >&2; exit 1; }
echo "lintian: no error or warning"
bash tests/packages/install_test.sh build-deb tests/abi
