// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "SmoothMT.h"

#include "DspCalibrate.h"
#include "DspLib.h"
#include "Smooth.h"

// Builds a two-finger record from separate pushes, each smoothed and then sent through the same
// stages as a single touch. The finger 1 push only stores its point in pointer1; the finger 2 push
// sends both, so finger 1 must come first in a frame.
void SmoothMT::PollSlow() {
    smoother.PollSlow();
    area.PollSlow();
    edgeStretch.PollSlow();
}

void SmoothMT::push(PointerAB const& in, int, int, int role) {
    smoother.push(in);
    if (role == kRoleFinger1) {
        output(firstOut);
        pointer1.Copy(firstOut);
    } else if (role == kRoleFinger2) {
        output(secondOut);
        // Only states above 1 count: states 2 and 1 give a count of 1, though both points are
        // sent.
        const int touchCount =
            (pointer1.reportState > 1 ? 1 : 0) + (secondOut.reportState > 1 ? 1 : 0);
        DspLib::getInstance()->setOutData(touchCount, pointer1.x, pointer1.y, pointer1.reportState,
                                          secondOut.x, secondOut.y, secondOut.reportState);
    }
}

void SmoothMT::output(PointerXY& out) {
    DspCalibrate::getInstance()->Map(smoother.GetSmoothed(), out);
    edgeStretch.push(out);
    Orientation(out, orientation);
    area.apply(out);
}

void SmoothMT::Orientation(PointerXY& p, int o) {
    Smooth::Orientation(p, o);
}
