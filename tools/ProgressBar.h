// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <string>

namespace wren::tools {

// A progress bar on standard error, drawn only when standard error is a
// terminal, so that scripts and logs see nothing.
class ProgressBar {
  public:
    // label is shown before the bar; total is the number of steps (0 unknown).
    ProgressBar(std::string label, long total);
    ~ProgressBar();
    // Redraws at most every 100 ms.
    void update(long done);
    // Clears the bar's line.
    void finish();

  private:
    std::string label;
    long total = 0;
    bool enabled = false;
    bool drawn = false;
    long long lastDrawMs = 0;
};

}  // namespace wren::tools
