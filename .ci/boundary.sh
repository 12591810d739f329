#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# The library boundary's CI checks on a finished build: the source format and
# the ABI against the baseline. (The symbol list, the installed consumer, the
# example host and the fuzz script's test run in the CTest suite.)
#   .ci/boundary.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
echo "== format check"
.ci/format-check.sh
echo "== ABI check"
.ci/abi-check.sh "$build"
