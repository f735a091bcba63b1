#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Runs the whole test suite of a build tree (default build/) under valgrind
# memcheck, with GLib's suppressions: every test program, and every program of
# this project that a script test starts (children are traced; programs under
# /usr, /bin and /sbin, such as bash, cmake or the compiler, are not). Any
# memcheck error or definitely lost block, in any process, fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=${TOUR_TEST_JOBS:-$(nproc)}
glib_supp=/usr/share/glib-2.0/valgrind/glib.supp
for need in valgrind:/usr/bin/valgrind "GLib's suppressions:$glib_supp"; do
  [ -e "${need#*:}" ] || { echo "memcheck: ${need%%:*} not found (${need#*:}); run scripts/setup.sh" >&2; exit 1; }
done
[ -f "$build/CTestTestfile.cmake" ] || { echo "memcheck: $build is not a built tree" >&2; exit 1; }

logs=$(realpath "$build")/memcheck
rm -rf "$logs" "$build"/Testing/Temporary/MemoryChecker.* && mkdir -p "$logs"
# One log per process (%p): a traced child that execs would otherwise
# truncate its parent's log. -q leaves a log empty unless it has a finding.
# Test helpers whose process name the test checks (memcheck renames the
# process it runs): sem_probe holds a semaphore for tourctl unlock, which
# names the holder.
untraced='*/sem_probe'
options=(
  -q --log-file="$logs/%p.log" --error-exitcode=97
  --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite
  --trace-children=yes "--trace-children-skip=/usr/*,/bin/*,/sbin/*,$untraced"
  --suppressions="$PWD/tests/memcheck/tools.supp" --num-callers=40
  # No gdbserver: its FIFOs in /tmp, made for a test's child that then
  # becomes user nobody, could not be removed by it, which it would log.
  --vgdb=no
)
# GLib's slice allocator keeps freed blocks in its own caches, where memcheck
# cannot see them; with always-malloc every block goes back to malloc.
export G_SLICE=always-malloc G_DEBUG=gc-friendly
# Left out, each with its reason printed: tests whose subject is timing at
# native speed, which memcheck (some 20 to 50 times slower) takes away.
#   CatalogueCrashTest: kills writers at most 8 ms after they start, before
#   a writer under memcheck has begun a single rewrite; killed processes are
#   not leak-checked in any case.
#   Catalogue/ForkDuringOperations: forks children while another thread of
#   the test runs catalogue operations. In a child, what only that thread
#   points to, from its stack and its thread-local storage (its std::thread
#   state, GLib's per-thread slice memory), is unreachable, since the
#   thread does not exist there, and memcheck counts it as definitely lost
#   although nothing leaks; the same fork paths, from a process without
#   other threads, run in the other locking tests.
#   tourctl.slots, tourctl.numbers: tables that start the tool once per
#   command and row, some 250 processes each, which under memcheck take 10
#   minutes apiece (a third of the whole step) and add no path: the same
#   catalogues are read by the library under memcheck in Table/SlotCases,
#   and list, show, get and check run under memcheck in tourctl.catalogue
#   and tourctl.display.
excluded='^CatalogueCrashTest\.|^Catalogue/ForkDuringOperations\.|^tourctl\.(slots|numbers)$'
ctest --test-dir "$build" -N -R '^CatalogueCrashTest\.' | sed -n 's/^ *Test *#[0-9]*: /memcheck: left out (timed for native speed): /p'
ctest --test-dir "$build" -N -R '^Catalogue/ForkDuringOperations\.' |
  sed -n 's/^ *Test *#[0-9]*: /memcheck: left out (its forked children lose the pointers of a thread they do not have): /p'
ctest --test-dir "$build" -N -R '^tourctl\.(slots|numbers)$' |
  sed -n 's/^ *Test *#[0-9]*: /memcheck: left out (the tool once per row; its paths run under memcheck in tourctl.catalogue and tourctl.display): /p'
# ctest looks for its own log per test and says it is missing: the logs are
# ours, per process, and are read below.
status=0
ctest --test-dir "$build" -T memcheck -j "$jobs" --output-on-failure \
  --overwrite MemoryCheckCommand=/usr/bin/valgrind \
  --overwrite "MemoryCheckCommandOptions=${options[*]}" \
  --overwrite "MemoryCheckSuppressionFile=$glib_supp" -E "$excluded" "${@:2}" 2>&1 \
  | grep -v '^Cannot find memory tester output file' || status=${PIPESTATUS[0]}

findings=$(find "$logs" -name '*.log' -size +0 | sort)
if [ -n "$findings" ]; then
  for f in $findings; do echo "== $f"; cat "$f"; done
  echo "memcheck: findings in $(echo "$findings" | wc -l) process(es), logs in $logs" >&2
  exit 1
fi
[ "$status" -eq 0 ] || { echo "memcheck: tests failed under valgrind" >&2; exit "$status"; }
echo "memcheck: $(find "$logs" -name '*.log' | wc -l) processes checked, 0 errors, no definite leak"
