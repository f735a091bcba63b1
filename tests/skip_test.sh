#!/bin/sh
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# The command of a test that cannot run in this build: prints why and exits
# with 77, which ctest reports as "Skipped" (SKIP_RETURN_CODE).
echo "SKIPPED: $*"
exit 77
