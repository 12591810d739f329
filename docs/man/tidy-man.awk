# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# scdoc opens a paragraph (.P) around every heading and block; mandoc's lint
# warns about each one that starts no text. A .P is kept only where text
# follows it: it is dropped after .TH, .SH, .SS or another .P, dropped before
# .SH and .SS, and moved past a .RE that closes an indented block.
function flush() { if (held) { held = 0; print ".P" } }
/^\.P$/ {
    if (held || prev ~ /^\.(TH|SH|SS|P)( |$)/) next
    held = 1; next
}
/^\.RE$/ { print; next }
/^\.(SH|SS)( |$)/ { held = 0 }
{ flush(); print; prev = $0 }
