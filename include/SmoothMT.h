#pragma once

#include "EdgeStretch.h"
#include "PointerAB.h"
#include "PointerXY.h"

// Output end of the dual-touch path, one instance per finger. Each push
// smooths the finger's sensor pointer (a moving average over recent nearby
// samples, then a three-frame stage), maps it to the screen with the
// calibration, stretches the edges, applies the orientation and the active
// area. The finger-1 instance parks its point in SmoothMT::pointer1; the
// finger-2 instance then stores both points in the frame's output record, so
// finger 1 must be pushed first in every frame.
//
// The orientation member is never changed after construction (it stays 0),
// so the orientation step leaves points as they are; no setter is offered.
class SmoothMT {
public:
    static constexpr int kHistorySize = 256;  // raw input pointers kept
    static constexpr int kRecentSize = 3;     // window averages kept for the three-frame stage

    // Finger roles for push().
    static constexpr int kRoleFinger1 = 0;
    static constexpr int kRoleFinger2 = 1;

    // Finger 1's output point of the current frame, read by the finger-2
    // instance. Starts cleared.
    static PointerXY pointer1;

    SmoothMT() = default;

    // Reloads framesPerPoll, smoothRadius, smoothTime and the active area
    // from the settings store, then the edge stretch's settings. window =
    // smoothTime (seconds) x framesPerPoll, truncated towards zero; a NaN
    // product counts as 0 and one beyond the int range saturates.
    void PollSlow();

    // One frame for this finger. The two middle arguments are unused. role 0
    // (finger 1) leaves the output point in pointer1; role 1 (finger 2)
    // writes pointer1 and this point to DspLib::setOutData, counting a finger
    // only when its reportState is above 1; any other role only advances the
    // smoothing history.
    void push(PointerAB const& in, int, int, int role);

    // Rotates p by o quarter turns within the unit square; o in -4..-1 acts
    // as o + 4, an o below -4 leaves p unchanged.
    static void Orientation(PointerXY& p, int o);
    // Whether (x, y), in screen units, lies outside the active area: mode 0
    // tests the area box (its border counts as inside), mode 2 the unit
    // square, any other mode never excludes.
    bool isExcluded(float x, float y) const;
    // In mode 2 maps the unit square onto the area box; otherwise no change.
    void mapIncludeMode(float& x, float& y) const;

private:
    void smoothInput(PointerAB const& in);
    void averageWindow(PointerAB const& in);
    void threeFrameStage();
    // Map, edge stretch, orientation and active area into out.
    void output(PointerXY& out);

    PointerAB smoothed;                  // result of the smoothing stages, sensor units
    PointerAB recent[kRecentSize];       // last three window averages
    PointerAB history[kHistorySize];     // last 256 raw inputs
    int recentFill = 0;                  // pushes seen, up to 3
    int recentIndex = 0;                 // next slot of recent
    int previousIndex = 0;               // slot of recent written by the previous push
    int historyIndex = 0;                // next slot of history
    int historyCount = 0;                // entries written, up to 256
    int framesPerPoll = 50;              // frames per slow poll; 8 or fewer skip the window stage
    float radius = 0.02f;                // largest per-axis distance still averaged, sensor units
    int window = 5;                      // most history entries averaged, frames
    PointerXY firstOut;                  // output point while playing finger 1
    PointerXY secondOut;                 // output point while playing finger 2
    EdgeStretch edgeStretch;
    int orientation = 0;                 // quarter turns, see Orientation()
    float areaTop = 0.0f;                // active area box, screen units
    float areaLeft = 0.0f;
    float areaRight = 1.0f;
    float areaBottom = 1.0f;
    int areaMode = 0;                    // 0 box excludes, 2 screen squeezed into box, else off
};
