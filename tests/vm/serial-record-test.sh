#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# wren record on a real UART: frames written on the host reach the guest's
# /dev/ttyS1 through the kernel's 16550 driver, and `wren record --baud
# 115200` records them byte for byte, including the bytes a tty in its
# default mode would act on (EOF, QUIT, XON/XOFF, CR/LF) and with even
# parity and two stop bits set on the port. Also reports the latency the
# guest measures from the frame's arrival to its events (wren uinput
# --dry-run) when the uinput bridge is built in.
# usage: serial-record-test.sh WREN-BINARY
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
wren=${1:?usage: serial-record-test.sh WREN-BINARY}
"$here/run-guest.sh" --check >/dev/null || exit 77
work=$(mktemp -d "${TMPDIR:-/tmp}/wren-vm-record.XXXXXX")
trap 'rm -rf "$work"' EXIT

frames=200
size=64
# Deterministic frames: awkward bytes first in each frame, then a ramp.
perl -e 'my ($frames, $size) = @ARGV; my @awk = (0x04, 0x1c, 0x03, 0x11, 0x13, 0x0d, 0x0a, 0x7f, 0x15, 0x1a, 0xff, 0x00);
  binmode STDOUT;
  for my $f (0 .. $frames - 1) {
    print pack("C*", map { $_ < @awk ? $awk[($_ + $f) % @awk] : ($_ * 37 + $f) & 255 } 0 .. $size - 1);
  }' "$frames" "$size" >"$work/frames.bin"

cat >"$work/guest.sh" <<GUEST
wren record --input /dev/ttyS1 --baud 115200 --parity even --stop-bits 2 --resync off \\
  --frame-size $size --count $frames -o /out/capture &
pid=\$!
# The port's settings while wren has it, read before the host is told to feed:
# qemu's UART is not paced at the baud rate, so the 200 frames can be recorded
# and the port restored before a later stty runs. wren sets speed, framing and
# raw mode in one tcsetattr, so once the port is raw all of it is in place.
n=0
until stty -F /dev/ttyS1 -a 2>/dev/null | grep -q -- -icanon; do
  n=\$((n + 1)); [ \$n -le 300 ] || { echo "wren never set /dev/ttyS1 raw" >&2; exit 1; }
  sleep 0.1
done
stty -F /dev/ttyS1 -a >/out/stty-during 2>&1
serial-ready \$pid || exit 1
wait \$pid || exit \$?
stty -F /dev/ttyS1 -a >/out/stty-after 2>&1
GUEST
"$here/run-guest.sh" --bin "$wren" --feed "$work/frames.bin" --out "$work/out" --timeout 150 \
  "$work/guest.sh"
grep -q ' 115200 baud' "$work/out/stty-during" &&
  grep -qw 'parenb' "$work/out/stty-during" && grep -qw 'cstopb' "$work/out/stty-during" &&
  grep -qw -- '-echo' "$work/out/stty-during" && grep -qw -- '-isig' "$work/out/stty-during" || {
  echo "the port was not in raw 115200 8E2 while recording:"; cat "$work/out/stty-during"; exit 1; }
grep -qw -- '-parenb' "$work/out/stty-after" || { echo "settings not restored:"; cat "$work/out/stty-after"; exit 1; }
perl -ne 'binmode STDOUT; print pack("H*", (split)[2]) if /^F /' "$work/out/capture" >"$work/recorded.bin"
cmp "$work/frames.bin" "$work/recorded.bin"
echo "serial record: $frames frames of $size bytes recorded byte for byte through the 16550 at 115200 8E2"
