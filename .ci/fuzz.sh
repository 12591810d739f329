#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for a
# bounded time on a scratch copy of its seed corpus. A crash, a sanitizer
# report or a failed check stops the run with the reproducer kept in
# build-fuzz/artifacts.
set -euo pipefail
seconds=${1:-60}
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DWREN_BUILD_FUZZ=ON \
  -DWREN_BUILD_TESTS=OFF -DWREN_BUILD_TOOLS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz -j
mkdir -p build-fuzz/artifacts
for target in session settings reportmt capture; do
  corpus=build-fuzz/corpus-$target
  rm -rf "$corpus"; mkdir -p "$corpus"
  cp fuzz/corpus/$target/* "$corpus"/
  echo "fuzz_$target: ${seconds}s"
  build-fuzz/fuzz/fuzz_$target -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix=build-fuzz/artifacts/$target- "$corpus" 2>&1 |
    grep -E 'stat::number_of_executed_units|ERROR|SUMMARY|runtime error|Done' || true
  test "${PIPESTATUS[0]}" -eq 0
done
