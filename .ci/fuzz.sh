#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for a
# bounded time on a scratch copy of its seed corpus. A crash, a sanitizer
# report or a failed check fails the run, with the reproducer kept in
# build-fuzz/artifacts.
#
#   .ci/fuzz.sh [SECONDS]
# WREN_FUZZ_BIN_DIR names a directory of already built fuzz_<target>
# programs and skips the build (the script's own test uses it).
set -euo pipefail
seconds=${1:-60}
targets=(session settings reportmt capture)
work=build-fuzz
if [[ -n "${WREN_FUZZ_BIN_DIR:-}" ]]; then
  bin=$WREN_FUZZ_BIN_DIR
  work=${WREN_FUZZ_WORK_DIR:-$(mktemp -d)}
else
  cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DWREN_BUILD_FUZZ=ON \
    -DWREN_BUILD_TESTS=OFF -DWREN_BUILD_TOOLS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build-fuzz -j
  bin=build-fuzz/fuzz
fi
mkdir -p "$work/artifacts"
failed=()
for target in "${targets[@]}"; do
  corpus=$work/corpus-$target
  log=$work/fuzz_$target.log
  rm -rf "$corpus"
  mkdir -p "$corpus"
  cp fuzz/corpus/$target/* "$corpus"/
  echo "fuzz_$target: ${seconds}s"
  # The fuzzer's own exit status decides; the log is only filtered for reading.
  status=0
  "$bin/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/$target-" "$corpus" >"$log" 2>&1 || status=$?
  grep -E 'stat::number_of_executed_units|ERROR|SUMMARY|runtime error|Done' "$log" || true
  if [[ $status -ne 0 ]]; then
    echo "fuzz_$target FAILED (exit status $status); last lines of $log:"
    tail -n 40 "$log"
    failed+=("$target")
  fi
done
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzzing failed: ${failed[*]}"
  exit 1
fi
