#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# .ci/fuzz.sh against fake fuzzers: it must pass when every target exits 0
# and fail when one of them reports a crash, whatever the log says.
#   fuzz_script_test.sh SOURCE_DIR SCRATCH_DIR
set -uo pipefail
source_dir=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"

# make_fakes DIR CRASHING_TARGET: four fuzzers; the named one crashes.
make_fakes() {
  mkdir -p "$1"
  for target in session settings reportmt capture; do
    if [[ $target == "$2" ]]; then
      cat >"$1/fuzz_$target" <<'FAKE'
#!/bin/sh
echo "==4242==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x602000000011"
echo "SUMMARY: AddressSanitizer: heap-buffer-overflow"
exit 1
FAKE
    else
      cat >"$1/fuzz_$target" <<'FAKE'
#!/bin/sh
echo "Done 1000 runs in 1 second(s)"
echo "stat::number_of_executed_units: 1000"
exit 0
FAKE
    fi
    chmod +x "$1/fuzz_$target"
  done
}

run_script() {
  (cd "$source_dir" && WREN_FUZZ_BIN_DIR=$1 WREN_FUZZ_WORK_DIR=$2 .ci/fuzz.sh 1) >"$2.out" 2>&1
}

fail=0
make_fakes "$scratch/clean" none
if ! run_script "$scratch/clean" "$scratch/work-clean"; then
  echo "fuzz.sh failed although every fuzzer passed:"; cat "$scratch/work-clean.out"; fail=1
fi
for crashing in session capture; do
  make_fakes "$scratch/crash-$crashing" "$crashing"
  if run_script "$scratch/crash-$crashing" "$scratch/work-$crashing"; then
    echo "fuzz.sh passed although fuzz_$crashing crashed:"; cat "$scratch/work-$crashing.out"; fail=1
  elif ! grep -q "fuzzing failed: $crashing" "$scratch/work-$crashing.out"; then
    echo "fuzz.sh did not name fuzz_$crashing as the failure:"; cat "$scratch/work-$crashing.out"; fail=1
  fi
done
exit $fail
