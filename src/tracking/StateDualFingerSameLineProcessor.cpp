// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "StateDualFingerSameLineProcessor.h"

void StateDualFingerSameLineProcessor::process(Point& p, Point& q, Line* track1, Line* track2) {
    const bool live1 = track1->getLength() > 0;
    const bool live2 = track2->getLength() > 0;
    if (live1 && live2) {
        SameLineCompare3(p, q, track1, track2);
    } else if (live1) {
        SameLineCompare1(p, q, track1, track2);
    } else if (live2) {
        SameLineCompare2(p, q, track1, track2);
    } else {
        assign(p, q, track1, track2);
    }
}

void StateDualFingerSameLineProcessor::SameLineCompare3(Point& p, Point& q, Line* track1,
                                                        Line* track2) {
    const double straight = track1->IW(p) + track2->IW(q);
    const double swapped = track1->IW(q) + track2->IW(p);
    Point& first = swapped >= straight ? p : q;
    Point& second = swapped >= straight ? q : p;
    track1->samelineinsert(first);
    track2->samelineinsert(second);
    point1.copy(first);
    point2.copy(second);
}

void StateDualFingerSameLineProcessor::SameLineCompare1(Point& p, Point& q, Line* track1,
                                                        Line* track2) {
    if (track1->IW(q) >= track1->IW(p)) {
        assign(p, q, track1, track2);
    } else {
        assign(q, p, track1, track2);
    }
}

void StateDualFingerSameLineProcessor::SameLineCompare2(Point& p, Point& q, Line* track1,
                                                        Line* track2) {
    if (track2->IW(p) > track2->IW(q)) {
        assign(p, q, track1, track2);
    } else {
        assign(q, p, track1, track2);
    }
}

void StateDualFingerSameLineProcessor::assign(Point& a, Point& b, Line* track1, Line* track2) {
    track1->insert(a);
    track2->insert(b);
    point1.copy(a);
    point2.copy(b);
}
