#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# Instructions per frame of DspLib::process, counted with callgrind (exact and
# repeatable on a noisy machine). For each case the frame loop runs twice,
# with LONG and SHORT frames after the same start-up; the difference of the
# two totals divided by LONG - SHORT is the cost of one frame, slow polls
# (one every 150 frames) included, start-up excluded.
#
#   bench/callgrind.sh [BUILD_DIR]      (default: build-bench next to bench/)
#
# Environment: SIZES (default "16 40 64 128 256"), MODES ("1 2"),
# TOUCHES ("0 1 2"), SHORT (4000), LONG (12000), PROFILE (a settings group
# such as quality; default none). LONG - SHORT should be a multiple of 4000,
# the length of the benchmark's touch-and-lift cycle.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../build-bench"}
loop="$build/bench/wren_frame_loop"
if [ ! -x "$loop" ]; then
    echo "no $loop: configure with -DWREN_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release and build" >&2
    exit 1
fi
command -v valgrind >/dev/null 2>&1 || { echo "valgrind not found" >&2; exit 1; }

SIZES=${SIZES:-"16 40 64 128 256"}
MODES=${MODES:-"1 2"}
TOUCHES=${TOUCHES:-"0 1 2"}
SHORT=${SHORT:-4000}
LONG=${LONG:-12000}
PROFILE=${PROFILE:-}

collected() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$loop" "$@" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

printf '%-6s %-5s %-8s %s\n' size mode touches instructions/frame
for mode in $MODES; do
    for touches in $TOUCHES; do
        for size in $SIZES; do
            short=$(collected "$size" "$mode" "$touches" "$SHORT" $PROFILE)
            long=$(collected "$size" "$mode" "$touches" "$LONG" $PROFILE)
            perframe=$(( (long - short) / (LONG - SHORT) ))
            printf '%-6s %-5s %-8s %s\n' "$size" "$mode" "$touches" "$perframe"
        done
    done
done
