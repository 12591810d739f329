#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# Runs every end-to-end test case (frames through DspLib::process) under
# valgrind memcheck, each in its own process as CTest runs them; any
# memcheck error fails the run.
set -euo pipefail
build=${1:-build}
jobs=$(nproc)

cases=()
add_cases() {  # executable, gtest filter
  local exe=$1 filter=$2
  [[ -x $exe ]] || { echo "missing $exe" >&2; exit 1; }
  while read -r name; do cases+=("$exe:$name"); done < <(
    "$exe" --gtest_list_tests --gtest_filter="$filter" |
      awk '/^[^ ]/ {suite=$1} /^  / {print suite $1}')
}
add_cases "$build/tests/sensing/wren_sensing_e2e_tests" '*'
add_cases "$build/tests/tracking/wren_dualtouch_tests" 'DualTouchEndToEnd*'
add_cases "$build/tests/sim/wren_sim_tests" 'FrameSizes/FrameBuilderThroughFacade*'

echo "valgrind memcheck: ${#cases[@]} end-to-end test cases"
printf '%s\n' "${cases[@]}" | xargs -P "$jobs" -I{} bash -c '
  exe=${1%%:*}; name=${1#*:}
  if ! out=$(valgrind --error-exitcode=99 --quiet "$exe" --gtest_filter="$name" 2>&1); then
    echo "FAILED under valgrind: $name"; echo "$out" | tail -40; exit 255
  fi' _ {}
echo "valgrind memcheck: all clean"
