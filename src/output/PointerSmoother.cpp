// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "PointerSmoother.h"

#include <cmath>

#include "ClampToRange.h"
#include "Memory.h"
#include "SaturatingTrunc.h"
#include "TimeUtil.h"

void PointerSmoother::PollSlow() {
    const Memory* memory = Memory::getInstance();
    framesPerPoll = memory->framesPerPoll;
    radius = memory->smoothRadius;
    window = wren::detail::saturatingTrunc(memory->smoothTime * static_cast<float>(framesPerPoll));
    filter = memory->smoothFilter;
    if (filter == 1) {
        // Limited to their documented ranges, a NaN to the lower bound: a
        // cutoff of 0 or below freezes or destabilises the filter, a NaN
        // reaches every record.
        using wren::detail::clampToRange;
        oneEuro.Configure(clampToRange(memory->oneEuroMinCutoff, 0.01f, 100.0f),
                          clampToRange(memory->oneEuroBeta, 0.0f, 1000.0f),
                          clampToRange(memory->oneEuroDerivativeCutoff, 0.01f, 100.0f));
        measurePeriod();
    }
}

void PointerSmoother::measurePeriod() {
    const long long now = TimeUtil::currentTimeMillis();
    if (lastPollMs >= 0 && now > lastPollMs && framesPerPoll > 0) {
        periodS = static_cast<double>(now - lastPollMs) / 1000.0 / framesPerPoll;
    }
    lastPollMs = now;
}

void PointerSmoother::oneEuroStage(PointerAB const& in) {
    if (in.state == 0) {
        // A touch lost for a frame or two in noise is the same touch when it
        // comes back where it was: the filter keeps its state until then.
        if (framesLost <= kNearBridgedFrames) ++framesLost;
        jumpPending = false;
        smoothed.Copy(in);
        return;
    }
    const bool near =
        std::fabs(in.a - touchA) <= kBridgeRadius && std::fabs(in.b - touchB) <= kBridgeRadius;
    const bool bridged = framesLost > 0 && framesLost <= kBridgedFrames;
    const bool nearBridged = near && framesLost > 0 && framesLost <= kNearBridgedFrames;
    // A settled touch lost for a frame or two that comes back elsewhere is
    // held as a jump (below): in noise a touch that flickers off often comes
    // back with a noise peak taken for the finger on one line, and restarted
    // there it would be reported there.
    if (framesLost > 0 && !(nearBridged || (bridged && touchFrames >= kStartFrames))) {
        oneEuro.Reset();
        touchFrames = 0;
    }
    const bool afterLoss = framesLost > 0;
    framesLost = 0;
    // Spike guard: a settled touch that jumps further than kBridgeRadius in
    // one frame stays where it was for that frame. When the next input lies
    // near the jumped-to place the touch did move, and both inputs go
    // through the filter in turn; otherwise the jump was a single wrong
    // frame (a noise peak taken for the finger on one line), and is dropped.
    // Without this a spike and its return cancel in the filtered velocity
    // and leave the point half way, crawling back at the resting cutoff.
    if (jumpPending) {
        jumpPending = false;
        if (std::fabs(in.a - jumpA) <= kBridgeRadius && std::fabs(in.b - jumpB) <= kBridgeRadius) {
            // Confirmed after a loss: a touch put down elsewhere, which the
            // filter starts afresh from the held frame.
            if (jumpAfterLoss) {
                oneEuro.Reset();
                touchFrames = 1;
            }
            filterInput(in.state, jumpA, jumpB);
        } else if (!near && heldFrames < kHeldFrames) {
            // Neither where the touch was nor where it jumped to: in noise a
            // wrong frame often follows another (both lines' noise peaks
            // stand above a finger at a line's end for a frame or two).
            holdJump(in, jumpAfterLoss);
            return;
        }
    } else if (touchFrames >= kStartFrames - 1 && !near) {
        // From the frame that restarts the filter on: a wrong frame there
        // would be the whole of the running mean's start.
        heldFrames = 0;
        holdJump(in, afterLoss);
        return;
    }
    // The first frames of a touch come while its contact ramps up and its
    // pulse width is still being learnt: the running mean of the filter's
    // start begins after them, so that they do not drag the settled touch.
    if (touchFrames == kStartFrames - 1) oneEuro.Reset();
    if (touchFrames < kStartFrames) ++touchFrames;
    filterInput(in.state, in.a, in.b);
}

void PointerSmoother::holdJump(PointerAB const& in, bool afterLoss) {
    jumpPending = true;
    jumpAfterLoss = afterLoss;
    jumpA = in.a;
    jumpB = in.b;
    ++heldFrames;
    smoothed.init(in.state, touchA, touchB);
}

void PointerSmoother::filterInput(int state, float inA, float inB) {
    double a = inA;
    double b = inB;
    oneEuro.Filter(periodS, a, b);
    smoothed.init(state, static_cast<float>(a), static_cast<float>(b));
    touchA = smoothed.a;
    touchB = smoothed.b;
}

void PointerSmoother::push(PointerAB const& in) {
    if (filter == 1) {
        oneEuroStage(in);
        return;
    }
    history[historyIndex].Copy(in);
    windowStage(in);
    historyIndex = (historyIndex + 1) % kHistorySize;
    if (historyCount <= kHistorySize - 1) ++historyCount;
    threeFrameStage();
}

void PointerSmoother::windowStage(PointerAB const& in) {
    // Summed in locals, not in smoothed: the sums then stay in registers
    // instead of going through memory on every step (same order, same bits).
    float sumA = 0.0f;
    float sumB = 0.0f;
    int n = 0;
    // Below about 9 frames per poll the frame rate is too low for a time
    // window to mean anything, so the raw input goes on.
    if (framesPerPoll > 8) {
        // The clamped window stays until the next PollSlow(); the count is the
        // one before this push, so the first push after construction gets 0
        // and the next ones 1.
        window = window > 0 ? (window < historyCount ? window : historyCount) : 1;
        int j = historyIndex;
        for (int i = 0; i < window; ++i) {
            PointerAB const& entry = history[j];
            if (entry.state == 0) break;
            if (std::fabs(in.a - entry.a) > radius || std::fabs(in.b - entry.b) > radius) break;
            sumA += entry.a;
            sumB += entry.b;
            ++n;
            // j stays in 0..kHistorySize - 1; a compare is a shorter step
            // between iterations than a signed remainder.
            j = j == 0 ? kHistorySize - 1 : j - 1;
        }
    }
    if (n > 0) {
        smoothed.init(in.state, sumA / static_cast<float>(n), sumB / static_cast<float>(n));
    } else {
        smoothed.Copy(in);
    }
}

void PointerSmoother::threeFrameStage() {
    recent[recentIndex].Copy(smoothed);
    recentIndex = (recentIndex + 1) % kRecentSize;
    previousIndex = (recentIndex + 1) % kRecentSize;
    if (recentFill <= kRecentSize - 1) {
        // Not three averages yet: report nothing rather than a half-filled mean.
        ++recentFill;
        smoothed.Clear();
    } else if (recent[0].state == 2 && recent[1].state == 2 && recent[2].state == 2) {
        smoothed.init(2, (recent[0].a + recent[1].a + recent[2].a) / 3.0f,
                      (recent[0].b + recent[1].b + recent[2].b) / 3.0f);
    } else {
        // Not all firm: follow the input one frame late.
        smoothed.Copy(recent[previousIndex]);
    }
}
