// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "CommandSupport.h"

#include <charconv>
#include <cmath>
#include <iostream>

namespace wren::tools {

// Error printing and screen-size parsing that the subcommands share.
void printError(const std::string& sub, const std::string& message) {
    std::cerr << "wren " << sub << ": " << message << "\n";
}

// Splits at the first x, and each number must fill its side exactly, so "223x126mm" fails. The
// outputs are written only on success.
bool parseScreenMm(const std::string& text, double* widthMm, double* heightMm) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    double w = 0.0;
    double h = 0.0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto first = std::from_chars(begin, begin + x, w);
    const auto second = std::from_chars(begin + x + 1, end, h);
    if (first.ec != std::errc() || first.ptr != begin + x || second.ec != std::errc() ||
        second.ptr != end)
        return false;
    // Phrased as a negated condition so that NaN, which from_chars accepts as "nan", fails too.
    if (!(w > 0.0 && w <= 10000.0 && h > 0.0 && h <= 10000.0)) return false;
    *widthMm = w;
    *heightMm = h;
    return true;
}

}  // namespace wren::tools
