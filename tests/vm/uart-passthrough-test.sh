#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# The harness itself: bytes the host feeds reach a guest program through the
# guest kernel's 16550 driver unchanged, the bytes a tty in its default mode
# would act on (EOF, QUIT, XON/XOFF, CR/LF, DEL) included.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/run-guest.sh" --check >/dev/null || exit 77
work=$(mktemp -d "${TMPDIR:-/tmp}/wren-vm-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

printf '\x04\x1c\x03\x11\x13\x0a\x0d\x7f\xff\x00' >"$work/bytes"
head -c 4086 /dev/urandom >>"$work/bytes"
cat >"$work/guest.sh" <<'GUEST'
stty -F /dev/ttyS1 raw -echo 115200 && exec 3</dev/ttyS1 || exit 1
serial-ready
head -c 4096 <&3 >/out/got
GUEST
"$here/run-guest.sh" --feed "$work/bytes" --out "$work/out" --timeout 120 "$work/guest.sh"
cmp "$work/bytes" "$work/out/got"
echo "uart passthrough: 4096 bytes arrived unchanged"
