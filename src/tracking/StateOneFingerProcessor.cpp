// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "StateOneFingerProcessor.h"

void StateOneFingerProcessor::process(Point& p, Point& q, Line* track1, Line* track2) {
    const bool live1 = track1->getLength() != 0;
    const bool live2 = track2->getLength() != 0;
    if (live1 && live2) {
        // Written as "track 2 strictly worse" so that ties and NaN go to track 2.
        if (track2->IW(p) > track1->IW(p)) {
            toTrack1(p, q, track1);
            releaseTrack(track2);
        } else {
            toTrack2(p, q, track2);
            releaseTrack(track1);
        }
    } else if (live2) {
        toTrack2(p, q, track2);
    } else {
        toTrack1(p, q, track1);
    }
}

void StateOneFingerProcessor::toTrack1(Point& p, Point& q, Line* track1) {
    track1->insert(p);
    point1.copy(p);
    point2.copy(q);
}

void StateOneFingerProcessor::toTrack2(Point& p, Point& q, Line* track2) {
    track2->insert(p);
    point1.copy(q);
    point2.copy(p);
}
