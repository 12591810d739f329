// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace wren::tools {

// A sweep's results as text cells and numbers, one row per combination.
struct SweepTable {
    std::vector<std::string> columns;  // the varied keys first, then the figures
    int axisCount = 0;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::vector<double>> values;  // the same cells as numbers; NaN for none
    int best = -1;                            // row of the best combination, -1 for none
};

// One self-contained HTML page: the table with the best row marked, and a
// chart per figure of its value over the first varied key (one line per
// value of the second key, if any).
void writeSweepPage(const SweepTable& table, const std::string& title, bool truth,
                    std::ostream& out);

}  // namespace wren::tools
