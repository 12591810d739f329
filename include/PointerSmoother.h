// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "OneEuroFilter.h"
#include "PointerAB.h"

// The smoothing stages shared by the single- and dual-touch output ends, one
// instance per pointer, all in sensor units.
//
// The window stage averages the newest raw inputs, at most `window` of them,
// walking back from the current one and stopping at the first that is not
// touching or lies more than `radius` from the current input on either sensor
// axis; so a jump restarts the average at the new sample. The three-frame
// stage then outputs the mean of the last three window averages when all
// three are presses (state 2), and otherwise the previous window average, one
// frame late. The first three pushes after construction output a cleared
// pointer (state 0 at the sensor centre).
//
// Parameters come from the settings store at each PollSlow(): window =
// smoothTime x framesPerPoll (frames of the last two-second poll period, so
// smoothTime is a share of that period, not seconds), truncated towards zero; a NaN product
// counts as 0 and one outside the int range saturates. A window below 1
// averages only the current input. With framesPerPoll at 8 or below the window
// stage is skipped.
//
// With the setting smoothFilter at 1 both stages give way to a one-euro
// filter (OneEuroFilter) in sensor units: every touching input comes out at
// once, filtered, with its own state; an input that is not touching comes
// out as it is; the filter restarts with the next touching input unless
// that comes within kNearBridgedFrames frames and kBridgeRadius of where the
// touch was (a touch lost in noise for a few frames), and once more after
// the first kStartFrames - 1 frames of a touch. From that restart on, a
// touch that jumps further than kBridgeRadius in one frame, or (older than
// kStartFrames frames) comes back that far off within kBridgedFrames
// frames, keeps its place for that frame: the jump goes through the filter
// only when the next input confirms it (see the spike guard in the .cpp),
// after a loss as a fresh touch; a next input that jumps elsewhere again is
// held too, up to kHeldFrames frames in a row. The sample period is the
// length of the last poll period over its frames (10 ms until two polls
// have run).
class PointerSmoother {
  public:
    static constexpr int kHistorySize = 256;  // raw inputs kept
    static constexpr int kRecentSize = 3;     // window averages kept
    // One-euro filter: frames without touch after which a returning touch
    // restarts the filter, and how near (sensor units, per axis) to the last
    // filtered position it must come back to continue it.
    static constexpr int kBridgedFrames = 2;
    static constexpr float kBridgeRadius = 0.04f;
    // A touch that comes back within kBridgeRadius is the same touch after
    // up to this many frames without it.
    static constexpr int kNearBridgedFrames = 4;
    // The first frames of a touch, while its contact ramps up: the filter
    // restarts after the first kStartFrames - 1 of them, and the spike
    // guard watches the touch from the kStartFrames-th on (the restart's
    // input included).
    static constexpr int kStartFrames = 4;
    // Frames in a row the spike guard may hold a touch that jumps, each
    // somewhere else, before it lets the input through.
    static constexpr int kHeldFrames = 2;

    PointerSmoother() = default;

    // Reloads framesPerPoll, smoothRadius and smoothTime from the settings
    // store.
    void PollSlow();
    // Runs one frame's pointer (state 0..2, a and b 0..1) through both
    // stages; the result is then in GetSmoothed().
    void push(PointerAB const& in);

    // The result of the last push.
    PointerAB const& GetSmoothed() const { return smoothed; }
    // The window in force, frames; push() clamps it in place (see .cpp).
    int GetWindow() const { return window; }

  private:
    void windowStage(PointerAB const& in);
    void threeFrameStage();
    void oneEuroStage(PointerAB const& in);
    void filterInput(int state, float a, float b);
    // Keeps the last output for this frame and notes in as a pending jump.
    void holdJump(PointerAB const& in, bool afterLoss);
    void measurePeriod();

    PointerAB smoothed;               // result of the smoothing stages
    PointerAB recent[kRecentSize];    // last three window averages
    PointerAB history[kHistorySize];  // last 256 raw inputs
    int recentFill = 0;               // pushes seen, up to 3
    int recentIndex = 0;              // next write slot of recent
    int previousIndex = 0;            // slot of recent written by the previous push
    int historyIndex = 0;             // next write slot of history
    int historyCount = 0;             // entries written, up to 256
    int framesPerPoll = 50;           // frames per slow poll; 8 or fewer skip the window stage
    float radius = 0.02f;             // largest per-axis distance still averaged, sensor units
    int window = 5;                   // most history entries averaged, frames
    int filter = 0;                   // copy of smoothFilter: 0 window stages, 1 one-euro
    OneEuroFilter oneEuro;
    double periodS = 0.01;      // one frame, seconds, for the one-euro filter
    long long lastPollMs = -1;  // slow clock at the previous poll; -1 before the first
    // Inputs without touch since the last touching one, up to kNearBridgedFrames + 1;
    // starts beyond the bridge, so the first touch starts the filter afresh.
    int framesLost = kNearBridgedFrames + 1;
    int touchFrames = 0;         // touching inputs since the filter (re)started, up to kStartFrames
    bool jumpPending = false;    // the last input jumped and was held back
    bool jumpAfterLoss = false;  // and came after frames without touch
    int heldFrames = 0;          // frames held in a row by the spike guard, up to kHeldFrames
    float jumpA = 0.0f;          // where it jumped to, sensor units
    float jumpB = 0.0f;
    float touchA = 0.0f;  // the last touching output, sensor units
    float touchB = 0.0f;
};
