#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# Regenerates the ABI baseline abi/libwren.abi from a fresh build of the
# library, for a release whose ABI is meant to be the new reference (or after
# a SOVERSION change). Needs abigail-tools (abidw).
#   scripts/update-abi-baseline.sh [BUILD_DIR]      (default: build-abi)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-abi}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWREN_BUILD_TESTS=OFF \
  -DWREN_BUILD_TOOLS=OFF >/dev/null
cmake --build "$build" --target wren -j"$(nproc)"
.ci/abi-dump.sh "$build/libwren.so" abi/libwren.abi
echo "abi/libwren.abi regenerated from $build/libwren.so ($(grep -o "soname='[^']*'" abi/libwren.abi))"
