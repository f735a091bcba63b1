#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Builds the libFuzzer targets (clang, ASan and UBSan) in build-fuzz/ and runs
# each of them for a fixed time, all at once, on a copy of its seed corpus,
# with at most 8 fuzzing processes in all. Prints per target the executions
# and what was found; findings are kept in build-fuzz/fuzz-work/<target>/ and
# make the exit status 1.
#
#   scripts/fuzz.sh [SECONDS]    (default 300 per target)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-300}
scripts/setup.sh fuzz

# The preset fuzz: clang, TOUR_FUZZ and TOUR_SANITIZE; its build is the
# target fuzzers.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j 8

# target, seed corpus, longest input, fuzzing processes (8 in all)
targets=(
  "fuzz_catalogue tests/catalogue/fuzz_corpus 4096 3"
  "fuzz_events tests/events/fuzz_corpus 2048 2"
  "fuzz_cgi_responses tests/cgi/fuzz_corpus 8192 2"
  "fuzz_cgi_schema_version tests/cgi/fuzz_corpus_schema 256 1"
)

work=$PWD/build-fuzz/fuzz-work
rm -rf "$work"
mkdir -p "$work"
# The catalogue target rewrites its file thousands of times a second: its
# sandbox goes on a tmpfs, in a directory of this run that is removed after.
scratch=$(mktemp -d /dev/shm/tourfuzz-run.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
pids=()
for t in "${targets[@]}"; do
  read -r name corpus max_len jobs <<<"$t"
  binary=$(find build-fuzz/tests -name "$name" -type f -executable | head -n 1)
  if [ -z "$binary" ]; then
    echo "fuzz: $name not built here, skipped"
    continue
  fi
  mkdir -p "$work/$name"
  cp -r "$corpus" "$work/$name/corpus"
  (cd "$work/$name" && TMPDIR=$scratch "$root/$binary" -max_len="$max_len" \
     -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" \
     -artifact_prefix="$work/$name/" corpus >main.log 2>&1) &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || true; done

status=0
printf '%-26s %12s %8s %10s\n' target executions corpus findings
for t in "${targets[@]}"; do
  read -r name _ <<<"$t"
  [ -d "$work/$name" ] || continue
  runs=0
  for log in "$work/$name"/fuzz-*.log; do
    n=$(grep -oE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#')
    runs=$((runs + ${n:-0}))
  done
  found=$(find "$work/$name" -maxdepth 1 -name 'crash-*' -o -maxdepth 1 -name 'leak-*' \
            -o -maxdepth 1 -name 'timeout-*' -o -maxdepth 1 -name 'oom-*' | wc -l)
  size=$(ls "$work/$name/corpus" | wc -l)
  printf '%-26s %12s %8s %10s\n' "$name" "$runs" "$size" "$found"
  [ "$found" -eq 0 ] || status=1
done
exit $status
