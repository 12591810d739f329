// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "FrameBuilder.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include <wren/DspLib.h>

namespace wren::sim {

// Turns two modelled sensor lines into the bytes a host sends. Each line is rendered sample by
// sample from baseline, offsets, bumps and crosstalk, digitised to one byte, and laid out as the
// splitter reads it: the head of line A, line B, then the tail of line A backwards. Last comes the
// reverse of the facade's in-place reordering, which has to follow the layout step. The only state
// is the layout given at construction.
int FrameLayout::lineALength() const {
    return split0 + (frameSize - split0 - split1);
}

int FrameLayout::lineBLength() const {
    return split1;
}

FrameBuilder::FrameBuilder(FrameLayout layout) : frameLayout(layout) {}

const FrameLayout& FrameBuilder::layout() const {
    return frameLayout;
}

namespace {

// sigma of a Gaussian edge whose own FWHM is 2 samples
constexpr double kFlatEdgeSigma = 2.0 / 2.3548200450309493;

double bumpAt(const Bump& bump, double centre, int sample) {
    const double distance = sample - centre;
    // Without this return a zero width would give sigma 0 and a division by zero below. A centre
    // of 3.5 rounds to sample 4.
    if (bump.width <= 0.0) return std::lround(centre) == sample ? bump.height : 0.0;
    // FWHM = 2 sqrt(2 ln 2) sigma
    const double halfMaxAt = std::sqrt(2.0 * std::log(2.0));
    // The edge falls to half height one sample beyond the plateau, so the plateau's half width is
    // width / 2 - 1. Width 5 gives 1.5, and half height is reached 1.5 + 1 = 2.5 samples from the
    // centre, as an FWHM of 5 asks.
    const double plateau = bump.width / 2.0 - kFlatEdgeSigma * halfMaxAt;
    if (bump.shape == PulseShape::FlatTop && plateau > 0.0) {
        const double beyond = std::fabs(distance) - plateau;
        if (beyond <= 0.0) return bump.height;
        return bump.height * std::exp(-0.5 * (beyond / kFlatEdgeSigma) * (beyond / kFlatEdgeSigma));
    }
    const double sigma = bump.width / (2.0 * halfMaxAt);
    return bump.height * std::exp(-0.5 * (distance / sigma) * (distance / sigma));
}

unsigned char digitiseCount(double value, Digitise digitise) {
    const long rounded = std::lround(value);
    if (digitise == Digitise::Clip)
        return static_cast<unsigned char>(rounded < 0 ? 0 : rounded > 255 ? 255 : rounded);
    // The remainder keeps the sign of the dividend, hence the added 256: -3 becomes 253, and 300
    // becomes 44.
    return static_cast<unsigned char>(((rounded % 256) + 256) % 256);
}

bool isDead(const LineSignal& signal, int i) {
    return static_cast<std::size_t>(i) < signal.dead.size() && signal.dead[i];
}

double touchAt(const LineSignal& signal, int i, int n) {
    double sum = 0.0;
    if (isDead(signal, i)) return sum;
    for (const Bump& bump : signal.bumps) sum += bumpAt(bump, bump.pos * (n - 1), i);
    return sum;
}

unsigned char sampleOr0(const std::vector<unsigned char>& samples, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < samples.size() ? samples[index] : 0;
}

}  // namespace

std::vector<unsigned char> FrameBuilder::renderLine(const LineSignal& signal, int n) {
    std::vector<unsigned char> samples(n > 0 ? static_cast<std::size_t>(n) : 0);
    for (int i = 0; i < n; ++i) {
        double value = signal.baseline;
        if (static_cast<std::size_t>(i) < signal.perPixelOffset.size())
            value += signal.perPixelOffset[i];
        if (isDead(signal, i)) {
            samples[i] = digitiseCount(value, signal.digitise);
            continue;
        }
        // Added bump by bump, as without crosstalk, so that the plain model's
        // samples stay bit for bit what they always were.
        for (const Bump& bump : signal.bumps) value += bumpAt(bump, bump.pos * (n - 1), i);
        // The neighbours' share is taken from their bumps alone, not from their finished values,
        // so crosstalk reaches one sample and does not build up along the line.
        if (signal.crosstalk != 0.0) {
            if (i > 0) value += signal.crosstalk * touchAt(signal, i - 1, n);
            if (i + 1 < n) value += signal.crosstalk * touchAt(signal, i + 1, n);
        }
        samples[i] = digitiseCount(value, signal.digitise);
    }
    return samples;
}

std::vector<unsigned char> FrameBuilder::build(const LineSignal& lineA,
                                               const LineSignal& lineB) const {
    return buildFromSamples(renderLine(lineA, frameLayout.lineALength()),
                            renderLine(lineB, frameLayout.lineBLength()));
}

std::vector<unsigned char> FrameBuilder::buildFromSamples(
    const std::vector<unsigned char>& lineA, const std::vector<unsigned char>& lineB) const {
    const int size = frameLayout.frameSize;
    const int s0 = frameLayout.split0;
    const int s1 = frameLayout.split1;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(DspLib::requiredBufferSize(size)), 0);
    auto put = [&](int index, unsigned char value) {
        if (index >= 0 && index < size && static_cast<std::size_t>(index) < bytes.size())
            bytes[index] = value;
    };
    for (int i = 0; i < s0; ++i) put(i, sampleOr0(lineA, i));
    for (int i = 0; i < s1; ++i) put(s0 + i, sampleOr0(lineB, i));
    const int rest = size - s0 - s1;
    // With the default layout of 64, 20 and 24, rest is 20: line A's sample 20 lands on byte 63
    // and its sample 39 on byte 44, right after line B's bytes 20 to 43.
    for (int i = 0; i < rest; ++i) put(size - 1 - i, sampleOr0(lineA, s0 + i));
    undoReorder(bytes);
    return bytes;
}

void FrameBuilder::undoReorder(std::vector<unsigned char>& bytes) const {
    const int m = frameLayout.frameSize;
    if (m >= 16 && m <= 39) {
        // The facade swaps byte i with byte i + h for i = 0, 1, ..., m - 1;
        // the same swaps in reverse order undo that.
        const int h = (40 - m) / 2;
        // The swaps overlap, so their order counts. For m = 38, h is 1 and the first swap here
        // reaches byte 38, one past the frame, so the buffer must be longer than frameSize.
        for (int i = m - 1; i >= 0; --i) std::swap(bytes[i], bytes[i + h]);
    } else if (m == 56) {
        // The facade copies bytes 36..63 down to 28..55; bytes 0..27 stay.
        for (int i = 63; i >= 36; --i) bytes[i] = bytes[i - 8];
        for (int i = 28; i < 36; ++i) bytes[i] = 0;
    }
}

}  // namespace wren::sim
