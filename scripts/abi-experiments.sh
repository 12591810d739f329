#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# Shows what the ABI check (.ci/abi-check.sh) lets through and what it stops:
# each experiment edits a scratch copy of the tree, builds libwren.so there
# and runs the check against abi/libwren.abi. Prints one line per experiment
# with the expected and the actual verdict; fails when one differs.
#   scripts/abi-experiments.sh [SCRATCH_DIR]     (default: a temporary directory)
set -uo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
scratch=${1:-$(mktemp -d)}

# edit FILE OLD NEW: replaces the first OLD in FILE with NEW (python: no regex).
edit() {
  /usr/bin/python3 - "$@" <<'PY'
import sys
path, old, new = sys.argv[1:4]
text = open(path).read()
if old not in text:
    sys.exit(f"{path}: {old!r} not found")
open(path, "w").write(text.replace(old, new, 1))
PY
}

# experiment NAME EXPECTED(pass|fail) EDIT-COMMANDS...
experiment() {
  local name=$1 expected=$2 commands=$3 dir=$scratch/$1
  rm -rf "$dir"
  mkdir -p "$dir"
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
     xargs -0 cp --parents -t "$dir")
  if ! (cd "$dir" && eval "$commands"); then
    echo "$name: edit failed"; return 1
  fi
  if ! (cd "$dir" && cmake -S . -B b -DWREN_BUILD_TESTS=OFF -DWREN_BUILD_TOOLS=OFF >/dev/null &&
        cmake --build b --target wren -j4 >/dev/null); then
    echo "$name: build failed"; return 1
  fi
  local actual=pass
  (cd "$dir" && .ci/abi-check.sh b >check.log 2>&1) || actual=fail
  printf '%-28s expected %-4s got %-4s %s\n' "$name" "$expected" "$actual" \
    "$([[ $actual == "$expected" ]] && echo ok || echo MISMATCH)"
  [[ $actual == "$expected" ]]
}

failed=0
experiment memory-append pass \
  'edit include/wren/Memory.h "    static Memory* instance;" "    int appendedSetting = 0;
    float appendedSetting2 = 1.0f;

    static Memory* instance;"' || failed=1
experiment memory-insert fail \
  'edit include/wren/Memory.h "    int senseMode = 1;" "    int insertedSetting = 0;
    int senseMode = 1;"' || failed=1
experiment internal-stage-layout pass \
  'edit include/wren/DspSplitter.h "    int split0 = 0;" "    int extra[7] = {};
    int split0 = 0;" &&
   edit include/wren/DspCalibrate.h "    int state = 0;" "    double extra = 0.0;
    int state = 0;"' || failed=1
experiment added-operation pass \
  'edit include/wren/DspLib.h "    int GetFrameSize() const;" "    int GetFrameSize() const;
    int addedOperation() const;" &&
   echo "int DspLib::addedOperation() const { return 1; }" >>src/facade/DspLib.cpp &&
   echo "DspLib::addedOperation() const" >>src/libwren.sym' || failed=1
experiment changed-return-type fail \
  'edit include/wren/DspLib.h "    int GetFrameSize() const;" "    long GetFrameSize() const;" &&
   edit src/facade/DspLib.cpp "int DspLib::GetFrameSize() const" "long DspLib::GetFrameSize() const"' ||
  failed=1
experiment reportmt-layout fail \
  'edit include/wren/ReportMT.h "    bool contact1Down = false;" "    int extra = 0;
    bool contact1Down = false;"' || failed=1
experiment output-record-grows fail \
  'edit include/wren/dspOutData.h "    int touchCount = 0;" "    int touchCount = 0;
    int extra = 0;"' || failed=1
experiment removed-operation fail \
  'edit include/wren/Memory.h "    static int getLastWriteError();" "" &&
   edit src/facade/Memory.cpp "int Memory::getLastWriteError() {
    return lastWriteError;
}" "" &&
   edit src/libwren.sym "Memory::getLastWriteError()
" ""' || failed=1
experiment soversion-raised pass \
  'edit include/wren/ReportMT.h "    bool contact1Down = false;" "    int extra = 0;
    bool contact1Down = false;" &&
   edit CMakeLists.txt "project(wren VERSION 1.0.0" "project(wren VERSION 2.0.0"' || failed=1
exit $failed
