#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# The quality battery: `wren quality` prints its table at the defaults, the
# same seed gives the same table twice, and its page is checked in headless
# chromium. The suite skips the page test where chromium is missing; in CI it
# is installed (install-deps.sh --ci), so a skip here is a failure.
set -euo pipefail
build=${1:-build}
wren="$build/tools/wren"
log=$(mktemp)
first=$(mktemp)
second=$(mktemp)
trap 'rm -f "$log" "$first" "$second"' EXIT
"$wren" quality --json > "$first"
"$wren" quality --json -j 2 > "$second"
cmp "$first" "$second"
# Every row of the battery is in the table, and each has a verdict.
/usr/bin/python3 - "$first" <<'PY'
import json, sys
report = json.load(open(sys.argv[1]))
rows = report["rows"]
assert len(rows) >= 19 and report["total"] == len(rows), (report["total"], len(rows))
assert report["passed"] == sum(1 for r in rows if r["pass"]), report["passed"]
PY
"$wren" quality
ctest --test-dir "$build" --output-on-failure -R '^(QualityPageInBrowser|QualityBattery|QualityFigures)\.' | tee "$log"
if grep -qi 'skipped' "$log" || ! grep -q 'tests passed' "$log"; then
  echo "quality.sh: the quality page was not tested in a browser" >&2
  exit 1
fi
