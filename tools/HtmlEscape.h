// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <string>

namespace wren::tools {

// text with &, <, >, " and ' escaped, safe in HTML and SVG (XML) text and in
// attribute values quoted either way.
std::string htmlEscape(const std::string& text);

}  // namespace wren::tools
