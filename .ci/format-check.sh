#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# Fails when any C++ source differs from what clang-format (Debian 12's,
# version 14) makes of it with the tree's .clang-format. To mend:
#   git ls-files '*.cpp' '*.h' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.hpp' '*.cc')
else
  mapfile -t files < <(find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
echo "format check: $(clang-format --version | head -n1), ${#files[@]} files"
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "format check FAILED: run  git ls-files '*.cpp' '*.h' | xargs clang-format -i"
  exit 1
fi
