// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DualTouchState.h"

DualTouchState::~DualTouchState() = default;

void DualTouchState::releaseTrack(Line* track) {
    if (track->isClear()) {
        track->clear();
    } else {
        track->incClean();
    }
}
