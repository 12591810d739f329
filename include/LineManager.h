// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "Line.h"

// Process-wide owner of the two finger tracks. Finger 1 of the dual-touch
// output is always the finger of track 1. Created on first use, never destroyed.
class LineManager {
  public:
    static LineManager* instance;
    // The singleton, created on the first call.
    static LineManager* getInstance();

    LineManager(const LineManager&) = delete;
    LineManager& operator=(const LineManager&) = delete;

    // Track 1 and track 2; never null.
    Line* getLine1() { return &line1; }
    Line* getLine2() { return &line2; }
    // Sets both tracks' limits from the input frames counted over the last slow poll
    // (configureNumDiscardDots on track 1, then on track 2).
    void configure(int n);

  private:
    LineManager() = default;

    Line line1;  // track 1
    Line line2;  // track 2
};
