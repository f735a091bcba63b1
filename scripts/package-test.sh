#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Builds the Debian packages (scripts/package.sh) and tests them in a
# throwaway root, never the machine's own /usr.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/package.sh build-deb
bash tests/packages/install_test.sh build-deb tests/abi
