// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspSignalTap.h"

#include <cstdint>

#include "DspLib.h"
#include "DspSense.h"
#include "Memory.h"
#include "SignalTapWriter.h"

namespace wren::detail {

// Records what the signal chain computed for a frame in a record that the caller owns. attach()
// checks the record and installs it here, and fillTap() then copies both sensor lines, the sensing
// result and the output points into it. The two share lastForwarded, which attach() sets so that
// the first fill has a count to compare with.
DspTapFrame* attachedTap = nullptr;

namespace {

// Lines the sensing stage had received at the last fill: a frame went
// through the chain when line B's peak finder forwarded one more.
std::uint32_t lastForwarded = 0;

std::uint32_t forwardedLines(const DspSplitter& chain) {
    return chain.GetHistoryB().GetConvolve().GetPeakFinder().GetForwardedLines();
}

void copyPeak(const DspPeak& peak, bool taken, DspTapPeak& out) {
    out.index = peak.index;
    out.pos = peak.pos;
    out.value = peak.value;
    out.taken = taken ? 1 : 0;
}

void fillLine(const DspSplitter& splitter, int line, const DspSense& sense, DspTapLine& out) {
    const DspHistory& history = line == 0 ? splitter.GetHistoryA() : splitter.GetHistoryB();
    const int rawCount = line == 0 ? splitter.GetLengthA() : splitter.GetLengthB();
    const int* raw = line == 0 ? splitter.GetLineA() : splitter.GetLineB();
    out.rawCount = rawCount;
    // Keeps the low eight bits: a sample of -1 is recorded as 255, and 256 as 0.
    for (int i = 0; i < rawCount; ++i) out.raw[i] = raw[i] & 255;

    const int pixels = history.GetPixelsInUse();
    out.pixels = pixels;
    const int* rise = history.GetLineValues();
    for (int i = 0; i < pixels; ++i) {
        const DspHistorySensor& pixel = history.GetPixel(i);
        out.unwrapped[i] = pixel.GetRunningValue();
        out.baseline[i] = pixel.GetBaseline();
        out.baselineValid[i] = pixel.IsBaselineValid() ? 1 : 0;
        out.rise[i] = rise[i];
    }
    out.gain = history.GetGain();

    const DspConvolve& convolve = history.GetConvolve();
    // DspConvolve::push() returns early on a line that is too short, leaving length and output
    // alone, so these values can stem from an earlier frame.
    const int filtered = convolve.GetMatrixLength();
    out.filteredCount = filtered;
    for (int i = 0; i < filtered; ++i) out.filtered[i] = convolve.GetOutput()[i];

    // The same expressions as the sensing stage forms for its merge paths.
    const float high = line == 1 ? sense.GetThreshold() * sense.GetAdaptiveThresh().getCoef()
                                 : sense.GetThreshold();
    // Only line B is scaled by the adaptive coefficient: with threshold 100 and coefficient 1.5
    // its high is 150 and its low 135, while line A has 100 and 90.
    const float low = static_cast<float>(static_cast<double>(high) * 0.9);
    out.thresholdHigh = high;
    out.thresholdLow = low;

    const DspDualPeak& finder = convolve.GetPeakFinder();
    const DspPeak& primary = finder.GetPrimary();
    const DspPeak& secondary = finder.GetSecondary();
    const int mode = sense.GetSenseMode();
    // One finger needs only the low threshold, two need the high one: with 150 and 135, a primary
    // peak of 140 is taken in mode 1 but not in mode 2. A negative index is not taken in either.
    const bool primaryTaken = (mode == 1 && primary.index >= 0 && primary.value > low) ||
                              (mode == 2 && primary.index >= 0 && primary.value > high);
    const bool secondaryTaken = mode == 2 && secondary.index >= 0 && secondary.value > high;
    copyPeak(primary, primaryTaken, out.peaks[0]);
    copyPeak(secondary, secondaryTaken, out.peaks[1]);
}

void fillSensing(const DspSense& sense, DspTapSensing& out) {
    out.senseMode = sense.GetSenseMode();
    const DspMergeSingle& single = sense.GetMergeSingle();
    out.touching = single.IsTouching() ? 1 : 0;
    out.pressed = single.IsPressed() ? 1 : 0;
    const DspMergeMT& dual = sense.GetMergeMT();
    out.touchState = dual.GetTouchState();
    // Outside mode 2 the second slot stays null and is written from a default-constructed pointer
    // below, so no finger from an earlier frame lingers in the record.
    const PointerAB* pointers[2] = {&single.GetPointer(), nullptr};
    if (out.senseMode == 2) {
        pointers[0] = &dual.GetPointer1();
        pointers[1] = &dual.GetPointer2();
    }
    for (int k = 0; k < 2; ++k) {
        const PointerAB cleared;
        const PointerAB& pointer = pointers[k] != nullptr ? *pointers[k] : cleared;
        out.pointerState[k] = pointer.state;
        out.pointerA[k] = pointer.a;
        out.pointerB[k] = pointer.b;
    }
    out.adaptiveCoef = sense.GetAdaptiveThresh().getCoef();
}

}  // namespace

void fillTap(const DspLib& lib, const DspProcess& chain, const dspOutData& out, DspTapFrame& tap) {
    const std::uint32_t forwarded = forwardedLines(chain);
    const DspSense& sense = *DspSense::getInst();
    const Memory& memory = *Memory::getInstance();
    ++tap.frames;
    // Tests for a change, not an increase, so a wrap of the unsigned count still reads as
    // accepted.
    tap.accepted = forwarded != lastForwarded ? 1 : 0;
    lastForwarded = forwarded;
    tap.frameSize = lib.GetFrameSize();
    tap.split0 = memory.Split0;
    tap.split1 = memory.Split1;
    tap.framesLastPeriod = chain.GetFramesLastPeriod();
    // Drops the fraction, 37.8 becoming 37; thresholdHigh of line A keeps it.
    tap.threshold = static_cast<int>(sense.GetThreshold());
    fillLine(chain, 0, sense, tap.lines[0]);
    fillLine(chain, 1, sense, tap.lines[1]);
    fillSensing(sense, tap.sensing);
    tap.touchCount = out.touchCount;
    tap.x[0] = out.x1;
    tap.y[0] = out.y1;
    tap.state[0] = out.state1;
    tap.x[1] = out.x2;
    tap.y[1] = out.y2;
    tap.state[1] = out.state2;
}

}  // namespace wren::detail

bool DspSignalTap::attach(DspTapFrame* frame) {
    // The caller fills in size and version before attaching. A refused record leaves the previous
    // attachment in place, while nullptr detaches.
    if (frame != nullptr && (frame->size < sizeof(DspTapFrame) || frame->version == 0))
        return false;
    if (frame != nullptr) {
        frame->frames = 0;
        // Without this, lines forwarded before attaching would mark the first recorded frame as
        // accepted.
        wren::detail::lastForwarded =
            DspLib::instance != nullptr
                ? wren::detail::forwardedLines(static_cast<const DspSplitter&>(*DspLib::instance))
                : 0;
    }
    // Kept by address, so the record must outlive its attachment.
    wren::detail::attachedTap = frame;
    return true;
}

DspTapFrame* DspSignalTap::attached() {
    return wren::detail::attachedTap;
}
