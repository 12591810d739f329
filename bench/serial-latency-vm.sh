#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# The bridge's latency in a qemu guest (software emulation, so slower than
# real hardware): first on a pseudo-terminal (the bridge's own cost on the
# guest's kernel), then through the 16550 driver: serial_latency writes
# frames out of /dev/ttyS1, a loopback on the host sends them back in, and
# `wren uinput` reads them from the same port. The second figure is an upper
# bound of what the bridge adds: it also holds the emulated UART's receive
# path (FIFO trigger and timeout, the tty layer's hand-over) and the loop.
# usage: bench/serial-latency-vm.sh BUILD-DIR   (configured with -DWREN_BUILD_BENCH=ON)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: serial-latency-vm.sh BUILD-DIR}
work=$(mktemp -d "${TMPDIR:-/tmp}/wren-latency-vm.XXXXXX")
trap 'rm -rf "$work"' EXIT
cat >"$work/guest.sh" <<'GUEST'
serial_latency /usr/bin/wren
serial_latency /usr/bin/wren /dev/ttyS1
GUEST
"$here/../tests/vm/run-guest.sh" --bin "$build/tools/wren" --bin "$build/bench/serial_latency" \
  --loopback --out "$work/out" --timeout 240 "$work/guest.sh" || { cat "$work/out/console.log"; exit 1; }
cat "$work/out/guest.log"
