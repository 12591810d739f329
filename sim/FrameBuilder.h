// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <vector>

#include "SensorEffects.h"

namespace wren::sim {

// How the facade cuts a frame: frameSize bytes, the first split0 samples and
// the last (frameSize - split0 - split1) samples, read backwards, form line A;
// the split1 samples between them form line B.
struct FrameLayout {
    int frameSize = 64;  // bytes per frame (MaxSize)
    int split0 = 20;     // Split0
    int split1 = 24;     // Split1

    // split0 + (frameSize - split0 - split1)
    int lineALength() const;
    // split1
    int lineBLength() const;
};

// One contact's rise on a line, centred at pos * (n - 1) on a line of n
// samples, whose full width at half maximum is `width` samples: a Gaussian,
// or a plateau whose edges fall as a Gaussian of 2 samples' FWHM (a flat top
// narrower than those edges allow is a Gaussian).
struct Bump {
    double pos = 0.5;     // position on the line, 0 = first sample, 1 = last
    double height = 0.0;  // peak rise above the baseline, in counts
    double width = 3.0;   // FWHM in samples; <= 0 puts the whole height on the nearest sample
    PulseShape shape = PulseShape::Gaussian;
};

// What one sensor line reads, before rounding.
struct LineSignal {
    double baseline = 40.0;  // flat background in counts (readings wrap mod 256)
    std::vector<Bump> bumps;
    std::vector<double> perPixelOffset;  // extra counts per sample; missing entries count 0
    // Share of each sample's touch signal (its bumps) added to each neighbour.
    double crosstalk = 0.0;
    std::vector<bool> dead;  // samples that see no bumps; missing entries are alive
    Digitise digitise = Digitise::Wrap;
};

// Builds the bytes a host hands to DspLib::process so that, after the
// facade's in-place reordering, the splitter sees exactly the given lines.
class FrameBuilder {
  public:
    explicit FrameBuilder(FrameLayout layout = {});

    const FrameLayout& layout() const;

    // The n samples of one line: baseline + offsets + bumps (+ crosstalk from
    // the neighbours' bumps; none on a dead sample), rounded to the nearest
    // count (halves away from zero) and wrapped mod 256 or clipped to 0..255.
    // n <= 0 gives an empty vector.
    static std::vector<unsigned char> renderLine(const LineSignal& signal, int n);

    // Frame bytes for these two lines, DspLib::requiredBufferSize(frameSize)
    // of them (bytes the facade only uses as scratch are 0).
    std::vector<unsigned char> build(const LineSignal& lineA, const LineSignal& lineB) const;

    // The same from rendered samples. Expects lineA.size() == lineALength()
    // and lineB.size() == lineBLength(); missing samples read as 0, extra
    // ones are ignored. A layout the splitter would reject still yields a
    // buffer of the required size, filled as far as the segments fit.
    std::vector<unsigned char> buildFromSamples(const std::vector<unsigned char>& lineA,
                                                const std::vector<unsigned char>& lineB) const;

  private:
    // The frame as the splitter must see it, turned into what the host sends.
    void undoReorder(std::vector<unsigned char>& bytes) const;

    FrameLayout frameLayout;
};

}  // namespace wren::sim
