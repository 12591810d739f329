// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <string>
#include <vector>

class Memory;

namespace wren::tools {

// One line of a settings file that the library reads differently from what
// it appears to say, or a value that stops the library from working.
struct LintFinding {
    int line = 0;  // 1-based; 0 for the file as a whole
    std::string message;
};

// Reads text as the library does (64-byte pieces, the first key found
// anywhere in a piece, the value taken right after the key's length) and
// reports each piece that sets a key although it is not a plain KEY=VALUE
// line: a byte-order mark, a comment or text that names a key, a line too
// long to arrive whole, a value that reads as 0, a key set twice.
std::vector<LintFinding> lintSettingsText(const std::string& text);

// Checks the values in force: a frame size or splits with which the library
// ignores or cuts every frame.
std::vector<LintFinding> lintSettingsValues(const Memory& memory);

}  // namespace wren::tools
