// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "ProgressBar.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <utility>

namespace wren::tools {

namespace {

// Redraws one terminal line in place, with a bar when the total is known and a bare count
// otherwise. The clock is steady, so changes to the system time do not upset the redraw interval.
long long nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

ProgressBar::ProgressBar(std::string text, long steps)
    : label(std::move(text)), total(steps), enabled(isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() {
    finish();
}

void ProgressBar::update(long done) {
    if (!enabled) return;
    const long long now = nowMs();
    // The first call draws at once, because drawn is still false.
    if (drawn && now - lastDrawMs < 100) return;
    lastDrawMs = now;
    drawn = true;
    constexpr int width = 30;
    if (total > 0) {
        // Step 50 of 200 fills 30 * 50 / 200 = 7 cells and shows 25%.
        const int filled = static_cast<int>(width * (done > total ? total : done) / total);
        std::fprintf(stderr, "\r%s [%.*s%*s] %3ld%%", label.c_str(), filled,
                     "##############################", width - filled, "", 100 * done / total);
    } else {
        std::fprintf(stderr, "\r%s %ld", label.c_str(), done);
    }
    std::fflush(stderr);
}

void ProgressBar::finish() {
    // Clearing drawn below makes a second call, such as the destructor's, do nothing.
    if (!enabled || !drawn) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    drawn = false;
}

}  // namespace wren::tools
