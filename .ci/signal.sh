#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# The signal tools in the programs their users run them in: wren inspect's
# page in headless chromium, wren watch under tmux. The suite skips these
# tests where chromium or tmux is missing; in CI both are installed
# (install-deps.sh --ci), so a skip here is a failure.
set -euo pipefail
build=${1:-build}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
ctest --test-dir "$build" --output-on-failure -R '^(InspectInBrowser|WatchInTmux)\.' | tee "$log"
if grep -qi 'skipped' "$log" || ! grep -q 'tests passed' "$log"; then
  echo "signal.sh: the browser or terminal tests did not run" >&2
  exit 1
fi
