// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "StateNoFingerProcessor.h"

void StateNoFingerProcessor::process(Point& p, Point& q, Line* track1, Line* track2) {
    point1.copy(p);
    point2.copy(q);
    releaseTrack(track1);
    releaseTrack(track2);
}
