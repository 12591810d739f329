#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# Checks the man pages.
#   check-man.sh lint MANDIR
#     every rendered page lints without a warning under mandoc and groff;
#   check-man.sh options SOURCEDIR WREN
#     every subcommand `wren --help` lists has a page wren-SUB.1.scd and an
#     entry in wren.1.scd, and every option (and sub-subcommand) that
#     `wren SUB [SUBSUB] --help` prints is documented in that page.
set -euo pipefail

lint() {
    local dir=$1 status=0 page out
    for page in "$dir"/*.[0-9]; do
        out=$(mandoc -T lint -W warning "$page" 2>&1; groff -man -ww -z "$page" 2>&1)
        if [[ -n $out ]]; then
            printf '%s\n' "$out"
            status=1
        fi
    done
    return $status
}

# The names CLI11 lists under "Subcommands:" in a help text.
subcommands_of() {
    awk '/^Subcommands:/ { on = 1; next } /^[^ ]/ { on = 0 } on && /^  [a-z]/ { print $1 }'
}

# The option names CLI11 lists under "Options:" and under each option group
# ("Sensor effects:"): "-o,--output TEXT" gives -o and --output.
options_of() {
    awk '/^[^ ].*:$/ { on = 1; next } /^[^ ]/ { on = 0 }
         on && /^  -/ { n = split($1, names, ","); for (i = 1; i <= n; i++) print names[i] }'
}

missing=0
need() {  # need PAGE TEXT WHAT
    if ! grep -qF -- "*$2*" "$1"; then
        echo "$(basename "$1") does not document $2 ($3): add an entry '*$2*' to it"
        missing=1
    fi
}

options() {
    local src=$1 wren=$2 sub subsub page option
    for sub in $("$wren" --help | subcommands_of); do
        # The source whose title line names the page (usually wren-SUB.1.scd).
        page=$(grep -l -x "wren-$sub(1)" "$src"/*.scd 2>/dev/null | head -n 1)
        page=${page:-$src/wren-$sub.1.scd}
        need "$src/wren.1.scd" "$sub" "a subcommand of wren"
        if [[ ! -f $page ]]; then
            echo "no man page for 'wren $sub': write $page"
            missing=1
            continue
        fi
        for option in $("$wren" "$sub" --help | options_of); do
            need "$page" "$option" "wren $sub --help lists it"
        done
        for subsub in $("$wren" "$sub" --help | subcommands_of); do
            need "$page" "$subsub" "a subcommand of wren $sub"
            for option in $("$wren" "$sub" "$subsub" --help | options_of); do
                need "$page" "$option" "wren $sub $subsub --help lists it"
            done
        done
    done
    return $missing
}

case ${1:-} in
    lint) lint "$2" ;;
    options) options "$2" "$3" ;;
    *) echo "usage: $0 lint MANDIR | options SOURCEDIR WREN" >&2; exit 2 ;;
esac
