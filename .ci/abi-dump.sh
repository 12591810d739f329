#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# The ABI of a built libwren.so as abidw writes it, limited to the types the
# installed headers declare and without the build's paths, so that the same
# library gives the same file on any machine.
#   .ci/abi-dump.sh LIBRARY OUT
set -euo pipefail
cd "$(dirname "$0")/.."
abidw --headers-dir include/wren --drop-private-types --no-corpus-path \
  --no-comp-dir-path --short-locs --out-file "$2" "$1"
