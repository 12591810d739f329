// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

// The output record DspLib::process returns for every frame. Coordinates are
// normalised screen units (x 0 left .. 1 right, y 0 top .. 1 bottom); states
// are 0 no touch, 1 touch, 2 press. In single-touch mode pointer 2 stays 0.
struct dspOutData {
    float x1 = 0.0f;
    float y1 = 0.0f;
    int state1 = 0;
    float x2 = 0.0f;
    float y2 = 0.0f;
    int state2 = 0;
    int touchCount = 0;  // pointers that count as touching, 0..2
};
