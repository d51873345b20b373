#!/usr/bin/env bash
# Builds the fuzz targets with clang into build/fuzz and runs each for a
# bounded time; prints the runs per target and fails on any crash.
#
#   fuzz/run.sh [SECONDS_PER_TARGET]     (default 10)
#
# A long run, an hour per target on all processors, growing the corpus in the
# build tree:
#
#   FUZZ_JOBS=$(nproc) fuzz/run.sh 3600
#
# Each target runs over a copy of fuzz/corpus/<target> in
# build/fuzz/corpus/<target>, so what libFuzzer adds stays out of the
# sources; a crash leaves its input in build/fuzz/artifacts/<target>/, to be
# replayed with: build/fuzz/fuzz_<target> <file>
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build/fuzz
seconds=${1:-10}
jobs=${FUZZ_JOBS:-1}
[[ "$seconds" =~ ^[0-9]+$ && "$seconds" -gt 0 ]] || { echo "run.sh: SECONDS_PER_TARGET must be a positive number" >&2; exit 2; }

mkdir -p "$build"
CC=${CC:-clang-14} CXX=${CXX:-clang++-14} cmake -S "$root/fuzz" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  > "$build/configure.log" 2>&1 || { tail -n 40 "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc)" > "$build/build.log" 2>&1 || { tail -n 40 "$build/build.log"; exit 1; }

failed=()
while read -r target; do
  [[ -n "$target" ]] || continue
  corpus=$build/corpus/$target
  artifacts=$build/artifacts/$target
  mkdir -p "$corpus" "$artifacts"
  cp "$root/fuzz/corpus/$target"/* "$corpus"/
  log=$build/$target.log
  status=0
  if [[ "$jobs" -gt 1 ]]; then
    "$build/fuzz_$target" -fork="$jobs" -max_total_time="$seconds" -timeout=25 \
      -artifact_prefix="$artifacts/" "$corpus" > "$log" 2>&1 || status=$?
  else
    "$build/fuzz_$target" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
      -artifact_prefix="$artifacts/" "$corpus" > "$log" 2>&1 || status=$?
  fi
  # "Done N runs in S second(s)"; a forked run has no such line, only its
  # running total "#N: cov: ...".
  runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$log" | tail -n 1)
  [[ -n "$runs" ]] || runs=$(sed -n 's/^#\([0-9]*\): cov:.*/\1/p' "$log" | tail -n 1)
  if [[ "$status" -ne 0 ]]; then
    printf '%-14s CRASH (exit %s), log %s\n' "$target" "$status" "$log"
    grep -E 'property failed|ERROR: (AddressSanitizer|libFuzzer|UndefinedBehaviorSanitizer)|runtime error|Test unit written' \
      "$log" | head -n 5 | sed 's/^/    /'
    failed+=("$target")
  else
    printf '%-14s %12s runs in %ss\n' "$target" "${runs:-?}" "$seconds"
  fi
done < "$build/targets.txt"

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz: crashes in ${failed[*]}" >&2
  exit 1
fi
