#!/bin/sh
# The command of a test that cannot run in this build: prints why and exits
# with 77, which ctest reports as "Skipped" (SKIP_RETURN_CODE).
echo "SKIPPED: $*"
exit 77
