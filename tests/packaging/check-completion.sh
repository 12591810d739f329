#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# Completes command lines with the wren bash completion as an interactive
# bash would (COMP_WORDS, COMP_CWORD, COMP_LINE, COMP_POINT, then the
# completion function) and checks the words offered.
#   check-completion.sh BASH_COMPLETION_LIB WREN_COMPLETION WREN
set -uo pipefail
lib=$1 completion=$2 wren=$3

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/work"
ln -s "$(realpath "$wren")" "$scratch/bin/wren"
touch "$scratch/work/capture.csv" "$scratch/work/notes.txt"
export PATH=$scratch/bin:$PATH
cd "$scratch/work" || exit 1

# shellcheck source=/dev/null
source "$lib"
# shellcheck source=/dev/null
source "$completion"

# complete LINE: the words offered for LINE (the cursor at its end), sorted.
complete_line() {
    COMP_LINE=$1
    COMP_POINT=${#COMP_LINE}
    read -r -a COMP_WORDS <<<"$COMP_LINE"
    [[ $COMP_LINE == *' ' ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _wren wren "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort -u | tr '\n' ' ' | sed 's/ $//'
}

failures=0
expect() {  # expect LINE WORDS: exactly these words are offered
    local got
    got=$(complete_line "$1")
    if [[ $got != "$2" ]]; then
        echo "'$1': offered '$got', expected '$2'"
        failures=1
    fi
}
expect_has() {  # expect_has LINE WORD...: at least these words are offered
    local line=$1 got word
    shift
    got=" $(complete_line "$line") "
    for word; do
        if [[ $got != *" $word "* ]]; then
            echo "'$line': '$word' not offered (got '$got')"
            failures=1
        fi
    done
}

# The subcommands this build has (uinput and calibrate only with the bridge).
subcommands=$(wren --help | awk '/^Subcommands:/ { on = 1; next } /^[^ ]/ { on = 0 } on && /^  [a-z]/ { print $1 }')
[[ -n $subcommands ]] || { echo "wren --help lists no subcommands"; exit 1; }

# Subcommands, first and nested; a positional completes files.
expect "wren re" "record replay"
# shellcheck disable=SC2086 # one word per subcommand
expect_has "wren " demo simulate replay record quality $subcommands
expect "wren config s" "set show"
expect "wren replay " "capture.csv notes.txt"
# Options of the subcommand on the line, and a file after an option that takes one.
expect "wren replay --su" "--summary --summary-format"
expect "wren replay -o ca" "capture.csv"
expect "wren replay --plot no" "notes.txt"
expect "wren --v" "--version"

# Every subcommand offers exactly the long options its own --help lists.
for sub in $subcommands; do
    listed=$(wren "$sub" --help | grep -oE '^  (-[a-zA-Z],)?--[a-z0-9-]+' | sed 's/.*,//; s/^ *//' | sort -u |
        tr '\n' ' ' | sed 's/ $//')
    expect "wren $sub --" "$listed"
done
exit $failures
