// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <wren/dspOutData.h>
#include "Capture.h"
#include "ReplayRunner.h"

namespace wren::sim {

struct SummaryOptions {
    double screenWidthMm = 0.0;   // physical screen size for the millimetre figures;
    double screenHeightMm = 0.0;  // 0 leaves them out
    // A reported point further than this from every finger in contact (screen
    // units) is not matched to any of them.
    double matchGate = 0.15;
    // Frames at the start of a hold that the hold figures skip while the
    // smoothing settles; -1 takes 0.15 s at the capture's rate (15 at 100 Hz).
    int holdSettleFrames = -1;
};

// Mean, 95th percentile (nearest rank) and largest of a set of values.
struct Spread {
    int count = 0;
    double mean = 0.0;
    double p95 = 0.0;
    double max = 0.0;
    static Spread of(std::vector<double> values);
};

struct SummaryFigures {
    int frames = 0;
    Spread error;      // distance of each matched report from its finger, screen units
    Spread errorMm;    // the same in millimetres (when a screen size is given)
    Spread heldError;  // the same, held fingers only (after the settling frames)
    Spread heldErrorMm;
    double jitterRms =
        0.0;  // spread of a held finger's reports around their own mean, screen units
    double jitterMax = 0.0;  // largest distance of such a report from that mean
    double jitterRmsMm = 0.0;
    double jitterMaxMm = 0.0;
    int heldFrames = 0;       // reports the jitter figures rest on
    int touches = 0;          // contacts in the ground truth
    int missed = 0;           // contacts never reported
    int neverPressed = 0;     // reported, but never with state 2
    Spread pressFrames;       // frames from contact to the first report with state 2
    Spread releaseFrames;     // frames from lift to the report's state returning to 0
    int notReleased = 0;      // lifts still reported when the capture ends
    int falseTouches = 0;     // runs of reports that belong to no finger
    int falseFrames = 0;      // reports that belong to no finger
    int identitySwaps = 0;    // a finger moving from one output pointer to the other
    int twoFingerFrames = 0;  // frames with two or more fingers in contact
    int ghostFrames = 0;      // ... of which a report sat at a ghost position
};

// Compares the library's output records with a capture's ground truth, frame
// by frame. A report is a pointer of the output record with a state above 0.
// Each frame the reports are matched to the fingers in contact by the
// smallest total distance, within the gate; for two or more fingers a report
// nearer to a ghost position (line A's coordinate of one finger with line B's
// of another, mapped back through the layout, and further than the gate from
// every finger) than to any finger counts as a ghost, not as a match. A finger is held in a frame
// when its true position equals the previous frame's.
class AccuracySummary {
  public:
    AccuracySummary(const CaptureHeader& header, SummaryOptions options);

    // One frame: its ground truth (truthFingers entries) and the output record.
    void add(const std::vector<FingerTruth>& truth, const dspOutData& out);
    // The figures over every frame added so far.
    SummaryFigures figures() const;

    // The table a person reads: title line, then one line per figure.
    // calibration may be null.
    static std::string format(const SummaryFigures& figures, const CaptureHeader& header,
                              int senseMode, const SummaryOptions& options,
                              const CalibrationOutcome* calibration);

  private:
    struct FingerState {
        bool inStroke = false;
        int strokeStart = 0;
        bool matched = false;
        bool pressed = false;
        int lastSlot = -1;
        double prevX = 0.0, prevY = 0.0;
        bool prevDown = false;
        // current hold
        int holdSlot = -1;
        int holdLength = 0;
        std::vector<double> holdX, holdY;
    };
    struct SlotState {
        bool watching = false;  // waiting for this pointer to release after a lift
        int liftFrame = 0;
        bool inFalseRun = false;
    };
    // A pointer of the output record; active when its state is above 0.
    struct Report {
        bool active = false;
        double x = 0.0, y = 0.0;
        int state = 0;
    };
    std::vector<std::pair<double, double>> ghostPositions(const std::vector<FingerTruth>& truth,
                                                          std::size_t n) const;
    bool isGhostReport(const Report& report, const std::vector<FingerTruth>& truth, std::size_t n,
                       const std::vector<std::pair<double, double>>& ghosts) const;
    void matchReports(const Report (&reports)[2], const bool (&isGhost)[2],
                      const std::vector<FingerTruth>& truth, std::size_t n,
                      int (&bestFor)[2]) const;
    void followFinger(FingerState& finger, const FingerTruth& truth, const Report (&reports)[2],
                      int slot);
    void followSlots(const Report (&reports)[2], const int (&bestFor)[2], const bool (&isGhost)[2]);
    void endStroke(FingerState& finger, bool atEnd);
    void endHold(FingerState& finger);
    double mm(double dx, double dy) const;

    CaptureHeader header;
    SummaryOptions options;
    int settle = 15;
    int frame = 0;
    std::vector<FingerState> fingers;
    SlotState slots[2];
    std::vector<double> errors, errorsMm, held, heldMm, press, release;
    double jitterSum = 0.0, jitterSumMm = 0.0, jitterMax = 0.0, jitterMaxMm = 0.0;
    int jitterCount = 0;
    int touches = 0, missed = 0, neverPressed = 0, notReleased = 0;
    int falseTouches = 0, falseFrames = 0, swaps = 0, twoFinger = 0, ghost = 0;
};

}  // namespace wren::sim
