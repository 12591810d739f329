#!/usr/bin/awk -f
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# Sorts the contacts of an evemu recording of `wren uinput` by where they
# start: on one of the fingers given (within 0.05 of the screen, 1638 axis
# units) or where no finger is, and says how long they last.
#
#   wren uinput --simulate two-held --sense-mode 1 --dry-run |
#     awk -v fingers="0.30,0.35 0.70,0.65" -f scripts/contact-starts.awk
function report_start(   i, dx, dy) {
  for (i = 1; i <= nf; i++) {
    dx = x[slot] - fx[i] * 32767; dy = y[slot] - fy[i] * 32767
    if (dx * dx + dy * dy < 1638 * 1638) { on++; return }
  }
  off++
}
BEGIN {
  nf = split(fingers, pairs, " ")
  for (i = 1; i <= nf; i++) { split(pairs[i], xy, ","); fx[i] = xy[1]; fy[i] = xy[2] }
  slot = 0
}
$1 != "E:" { next }
{ t = $2 + 0; type = $3; code = $4; value = $5 + 0 }
type == "0003" && code == "002f" { slot = value }
type == "0003" && code == "0035" { x[slot] = value }
type == "0003" && code == "0036" { y[slot] = value }
type == "0003" && code == "0039" && value >= 0 { downs++; down[slot] = t; starting[slot] = 1 }
type == "0003" && code == "0039" && value < 0 {
  ms = (t - down[slot]) * 1000; total += ms; if (ms > longest) longest = ms
  if (shortest == "" || ms < shortest) shortest = ms
}
type == "0000" && code == "0000" {
  for (s in starting) { saved = slot; slot = s; report_start(); slot = saved }
  delete starting
}
END {
  printf "%d touch-downs: %d on a finger, %d where no finger is; contacts last %.0f to %.0f ms, %.0f ms on average\n",
         downs, on, off, shortest, longest, downs ? total / downs : 0
}
