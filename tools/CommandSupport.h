// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <string>

namespace wren::tools {

// Prints "wren <sub>: <message>" on standard error.
void printError(const std::string& sub, const std::string& message);

// Parses "WxH" in millimetres, for example "223x126". False for anything
// else, or sizes that are not positive and at most 10 m.
bool parseScreenMm(const std::string& text, double* widthMm, double* heightMm);

}  // namespace wren::tools
