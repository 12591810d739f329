#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# Compares the ABI of a built libwren.so with the baseline abi/libwren.abi.
# Fails on any change a built host could notice (a removed or changed symbol,
# a changed record, a field inserted into Memory), unless the SOVERSION
# changed; added symbols and the changes abi/suppressions.abignore names pass.
#   .ci/abi-check.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
library=$build/libwren.so
current=$(mktemp --suffix=.abi)
trap 'rm -f "$current"' EXIT
.ci/abi-dump.sh "$library" "$current"

soname() { grep -o -m1 "soname='[^']*'" "$1"; }
if [[ "$(soname abi/libwren.abi)" != "$(soname "$current")" ]]; then
  echo "ABI check: $(soname "$current") replaces the baseline's $(soname abi/libwren.abi);"
  echo "regenerate the baseline with scripts/update-abi-baseline.sh"
  exit 0
fi
status=0
abidiff --no-added-syms --suppressions abi/suppressions.abignore \
  abi/libwren.abi "$current" || status=$?
if [[ $status -ne 0 ]]; then
  # abidiff's status bits: 1 error, 2 usage error, 4 ABI change, 8 incompatible change.
  echo "ABI check FAILED (abidiff status $status): libwren.so differs from abi/libwren.abi."
  echo "Keep the ABI (append Memory fields at the end, add operations out of line), or"
  echo "raise the SOVERSION and run scripts/update-abi-baseline.sh."
  exit 1
fi
echo "ABI check: libwren.so is compatible with abi/libwren.abi"
