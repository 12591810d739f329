// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "DspPeak.h"
#include "DspPeak2D.h"
#include "DualFingerPreProcess.h"
#include "DualTouchState.h"
#include "LineManager.h"
#include "Point.h"
#include "PointerAB.h"
#include "SmoothMT.h"
#include "StateDualFingerProcessor.h"
#include "StateDualFingerSameLineProcessor.h"
#include "StateNoFingerProcessor.h"
#include "StateOneFingerProcessor.h"

// The dual-touch merge path of the sensing stage (senseMode 2). Called twice
// per frame: the line-A call keeps that line's peaks and threshold, the line-B
// call pairs both lines' primary peaks and secondary peaks, classifies the
// frame, lets the touch state's processor update the two finger tracks of the
// LineManager, and pushes the two tracked fingers, finger 1 (track 1) first,
// into two SmoothMT, the second of which stores the frame's output record.
//
// Dispatch goes through the class-wide table State, indexed by touch state
// (0 NoFinger, 1 OneFinger, 2 DualFinger, 3 DualFingerSameLine). Until a merge
// exists entry 0 is the process-wide p1 and the others are empty; each merge
// points the table at its own four processors when it is built. A merge that
// is destroyed hands the table back to that load-time state, and a merge that
// then finds an empty entry points the table at its own processors again, so
// the table never refers to a destroyed processor.
class DspMergeMT {
  public:
    static constexpr int kStateCount = 4;
    static DualTouchState* State[kStateCount];

    // Takes the LineManager singleton and points State at this object's
    // processors. Line A starts as absent peaks with threshold 9.0.
    DspMergeMT();
    // The processors die with the object (same-line, dual, one, no finger);
    // the tracks are left alone.
    ~DspMergeMT();

    // One line's peaks. lastLine false (line A): keeps primary, secondary and
    // high (the line's peak threshold, filtered-line units); nothing else.
    // lastLine true (line B): runs the frame with the line A last kept. An
    // absent peak has value 0. count, lineIndex and low are not used.
    void push(int count, int lineIndex, bool lastLine, DspPeak const& primary,
              DspPeak const& secondary, float low, float high);
    // Sets both tracks' limits from the settings store's framesPerPoll and
    // reloads both smoothers.
    void PollSlow();

    // Inspection: the touch state of the last frame and the pointers last
    // handed to the finger-1 and finger-2 smoothers (sensor units).
    int GetTouchState() const { return touchState; }
    PointerAB const& GetPointer1() const { return pointerAB1; }
    PointerAB const& GetPointer2() const { return pointerAB2; }

  private:
    static DspPeak2D clearedPair();
    void installState();
    void mergeFrame(DspPeak const& primaryB, DspPeak const& secondaryB, float thresholdB);

    DualFingerPreProcess preProcess;
    StateNoFingerProcessor noFingerProcessor;
    StateOneFingerProcessor oneFingerProcessor;
    StateDualFingerProcessor dualFingerProcessor;
    StateDualFingerSameLineProcessor sameLineProcessor;
    LineManager* lineManager = LineManager::getInstance();  // not owned
    Point* current1 = nullptr;                              // finger 1 of the frame being merged
    Point* current2 = nullptr;                              // finger 2
    PointerAB pointerAB1;                                   // handed to smooth1
    PointerAB pointerAB2;                                   // handed to smooth2
    DspPeak2D primaryPair = clearedPair();    // line A's primary with line B's primary
    DspPeak2D secondaryPair = clearedPair();  // line A's secondary with line B's secondary
    DspPeak primaryA;                         // line A's peaks as last pushed; absent until then
    DspPeak secondaryA;
    int touchState = DualFingerPreProcess::NoFinger;  // of the current frame
    float thresholdA = 9.0f;                          // line A's peak threshold as last pushed
    SmoothMT smooth1;                                 // finger 1
    SmoothMT smooth2;                                 // finger 2
};
