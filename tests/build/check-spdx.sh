#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# Every source, build and script file of the tree carries the licence's SPDX
# header in its first lines.
#   check-spdx.sh SOURCE_DIR
set -euo pipefail
cd "$1"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # Tracked files, and new ones not yet added; build trees (a package
    # build's obj-* and debian/<package> staging) are not sources.
    files=$({ git ls-files --cached; git ls-files --others --exclude-standard |
        { grep -v -E '^(obj-|build|debian/(tmp|\.debhelper|libwren|wren-tools)/)' || true; }; } | sort -u)
else
    files=$(find . -type f -not -path './build*' -not -path './.git/*' | sed 's|^\./||')
fi
missing=0
while IFS= read -r file; do
    case $file in
        fuzz/corpus/* | *.md | *.json | *.svg | *.png | *.txt.in | *.abi | *.xml | debian/changelog | debian/source/* | debian/*.install | debian/not-installed | debian/control | debian/copyright | LICENSE | .gitignore | .clang-format) continue ;;
        *.cpp | *.h | *.c | *.cmake | CMakeLists.txt | */CMakeLists.txt | *.sh | *.py | *.awk | *.in | *.service* | *.rules | *.js | *.html | *.css | .ci/* | scripts/* | debian/rules | debian/*.postrm | debian/*.postinst | packaging/*) ;;
        *) continue ;;
    esac
    [[ -L $file ]] && continue
    if ! head -n 5 "$file" | grep -q 'SPDX-License-Identifier: MIT'; then
        echo "$file: no 'SPDX-License-Identifier: MIT' in its first lines"
        missing=1
    fi
done <<<"$files"
exit $missing
