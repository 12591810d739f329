#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# Serial ports in a real kernel: installs qemu, Debian's kernel and busybox,
# then runs the tests labelled vm in the given build tree. Here, unlike on a
# developer's machine, a skipped VM test is a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

tests/vm/run-guest.sh --install --check
ctest --test-dir "$build" -L vm --output-on-failure | tee "$build/vm-tests.log"
if grep -q "Skipped\|Not Run\|No tests were found" "$build/vm-tests.log"; then
  echo "serial: a VM test was skipped" >&2
  exit 1
fi
