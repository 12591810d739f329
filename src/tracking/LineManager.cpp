// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "LineManager.h"

// Owns the two tracks behind one instance created on first use, and configures both with the same
// number.
LineManager* LineManager::instance = nullptr;

LineManager* LineManager::getInstance() {
    if (instance == nullptr) instance = new LineManager();
    return instance;
}

void LineManager::configure(int n) {
    line1.configureNumDiscardDots(n);
    line2.configureNumDiscardDots(n);
}
