// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "HtmlEscape.h"

namespace wren::tools {

// Escapes in a single pass over the input, so the ampersands it writes are not escaped again. Text
// that already holds entities is escaped once more: "&lt;" becomes "&amp;lt;". Other bytes,
// including those of UTF-8 sequences, pass through unchanged.
std::string htmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

}  // namespace wren::tools
