#pragma once

#include "EdgeStretch.h"
#include "PointerAB.h"
#include "PointerXY.h"

// Output end of the single-touch path: smooths the frame's sensor pointer,
// maps it to the screen through the calibration, stretches the edges, applies
// the orientation and the active area, and stores it as the frame's first
// output point in the facade.
//
// Smoothing has two stages. The window stage averages the newest raw inputs,
// at most `window` of them, walking back from the current one and stopping at
// the first that is not touching or lies more than `radius` from the current
// input on either sensor axis; so a jump restarts the average at the new
// sample. The three-frame stage then outputs the mean of the last three window
// averages when all three are presses (state 2), and otherwise the previous
// window average, one frame late. The first three pushes after construction
// output a cleared pointer (state 0 at the sensor centre).
//
// Parameters come from the settings store at each PollSlow(): window =
// smoothTime (seconds) x framesPerPoll, truncated towards zero; a NaN product
// counts as 0 and one outside the int range saturates. A window below 1
// averages only the current input. With framesPerPoll at 8 or below the window
// stage is skipped.
//
// The orientation member is 0 (no rotation) and nothing changes it.
class Smooth {
  public:
    static constexpr int kHistorySize = 256;  // raw inputs kept
    static constexpr int kRecentSize = 3;     // window averages kept

    // A copy of every output point; nothing in the library reads it.
    static PointerXY pointer1;

    Smooth() = default;

    // Reloads framesPerPoll, smoothRadius, smoothTime and the active area
    // from the settings store, then polls the edge stretch.
    void PollSlow();
    // One frame's pointer in sensor coordinates (state 0..2, a and b 0..1).
    // The two unnamed arguments are unused. With skipOutput non-zero only the
    // smoothing stages run; otherwise the point is mapped and stored through
    // DspLib::setOutData with touch count 1 when its report state is above 0.
    void push(PointerAB const& in, int, int, int skipOutput);

    // Rotates p by o quarter turns: o mod 4 (remainder of the integer
    // division of o + 4 by 4) of 1 gives (1 - y, x), 2 (1 - x, 1 - y),
    // 3 (y, 1 - x); 0, and any o below -4, leave p as it is.
    static void Orientation(PointerXY& p, int o);
    // Whether (x, y) lies outside the active area: area mode 0, outside the
    // box (its border is inside); mode 2, outside the unit square; other
    // modes, never.
    bool isExcluded(float x, float y) const;
    // In area mode 2 maps the unit square into the box; otherwise no change.
    void mapIncludeMode(float& x, float& y) const;

    // Inspection: the result of the smoothing stages and the mapped output
    // point of the last push.
    PointerAB const& GetSmoothed() const { return smoothed; }
    PointerXY const& GetOutput() const { return outputPoint; }
    int GetWindow() const { return window; }

  private:
    void windowStage(PointerAB const& in);
    void threeFrameStage();
    void emit();

    PointerAB smoothed;               // result of the smoothing stages
    PointerAB recent[kRecentSize];    // last three window averages
    PointerAB history[kHistorySize];  // last 256 raw inputs
    int recentFill = 0;               // pushes seen, up to 3
    int recentIndex = 0;              // next write slot of recent
    int previousIndex = 0;            // slot of recent written by the previous push
    int historyIndex = 0;             // next write slot of history
    int historyCount = 0;             // entries written, up to 256
    int orientation = 0;              // quarter turns applied to output points
    int framesPerPoll = 50;           // frames per slow poll period
    float radius = 0.02f;             // sensor units, per axis
    int window = 5;                   // most history entries averaged
    PointerXY outputPoint;            // the mapped result
    EdgeStretch edgeStretch;
    float areaTop = 0.0f;  // active area box, screen units
    float areaLeft = 0.0f;
    float areaRight = 1.0f;
    float areaBottom = 1.0f;
    int areaMode = 0;
};
