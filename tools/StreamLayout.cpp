// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "StreamLayout.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <utility>

#include <wren/DspLib.h>

namespace wren::tools {

namespace {

double wrapDifference(double value, double background) {
    double d = value - background;
    if (d > 128.0) d -= 256.0;
    if (d < -128.0) d += 256.0;
    return d;
}

// Frames untouched at the start, to learn each position's background from.
constexpr int kLearnFrames = 30;
// Frames without a rise that end a touch, and the frames a slide lasts at least.
constexpr int kLiftFrames = 15;
constexpr int kShortestSlide = 20;

}  // namespace

int findFramePeriod(const std::vector<unsigned char>& bytes, int minBytes, int maxBytes,
                    double* meanDifference) {
    const auto n = static_cast<long>(bytes.size());
    if (minBytes < 1 || maxBytes < minBytes || n < 3L * maxBytes) return 0;
    std::vector<double> score(static_cast<std::size_t>(maxBytes + 1), 0.0);
    for (int p = minBytes; p <= maxBytes; ++p) {
        double sum = 0.0;
        for (long i = maxBytes; i < n; ++i)
            sum += std::fabs(wrapDifference(bytes[static_cast<std::size_t>(i)],
                                            bytes[static_cast<std::size_t>(i - p)]));
        score[static_cast<std::size_t>(p)] = sum / static_cast<double>(n - maxBytes);
    }
    std::vector<double> sorted(score.begin() + minBytes, score.end());
    std::sort(sorted.begin(), sorted.end());
    const double best = sorted.front();
    const double median = sorted[sorted.size() / 2];
    // Random bytes differ by about 64 counts at every lag; a frame's
    // readings repeat to within their noise at its period and its multiples.
    if (!(best < 0.5 * median)) return 0;
    for (int p = minBytes; p <= maxBytes; ++p) {
        if (score[static_cast<std::size_t>(p)] <= 1.25 * best + 0.5) {
            if (meanDifference != nullptr) *meanDifference = score[static_cast<std::size_t>(p)];
            return p;
        }
    }
    return 0;
}

GapInfo findFrameGaps(const std::vector<StreamChunk>& chunks, int period) {
    GapInfo info;
    if (period <= 0 || chunks.size() < 8) return info;
    std::vector<std::int64_t> idle;
    for (const StreamChunk& c : chunks) idle.push_back(c.idleUs);
    std::vector<std::int64_t> sorted = idle;
    std::sort(sorted.begin(), sorted.end());
    // A pause between frames stands out from the pauses between the pieces
    // of one frame (a UART's receive FIFO hands over a few bytes at a time).
    const std::int64_t threshold = std::max<std::int64_t>(200, 4 * sorted[sorted.size() / 2]);
    std::map<int, int> phases;
    int pauses = 0;
    for (const StreamChunk& c : chunks) {
        if (c.idleUs < threshold) continue;
        ++pauses;
        ++phases[static_cast<int>(c.offset % static_cast<std::size_t>(period))];
    }
    if (pauses < 5) return info;
    const auto best =
        std::max_element(phases.begin(), phases.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    if (best->second * 10 < pauses * 8) return info;
    info.found = true;
    info.phase = best->first;
    info.count = best->second;
    info.shortestUs = -1;
    for (const StreamChunk& c : chunks) {
        if (c.idleUs >= threshold &&
            static_cast<int>(c.offset % static_cast<std::size_t>(period)) == info.phase &&
            (info.shortestUs < 0 || c.idleUs < info.shortestUs))
            info.shortestUs = c.idleUs;
    }
    return info;
}

SlideRecorder::SlideRecorder(int frameBytes)
    : size_(std::max(frameBytes, 1)),
      background_(static_cast<std::size_t>(size_), 0.0),
      spread_(static_cast<std::size_t>(size_), 0.0),
      weight_(static_cast<std::size_t>(size_), 0.0),
      weightedT_(static_cast<std::size_t>(size_), 0.0),
      activeFrames_(static_cast<std::size_t>(size_), 0) {}

void SlideRecorder::nextSlide() {
    touching_ = false;
    quietFrames_ = 0;
    touchFrames_ = 0;
    std::fill(weight_.begin(), weight_.end(), 0.0);
    std::fill(weightedT_.begin(), weightedT_.end(), 0.0);
    std::fill(activeFrames_.begin(), activeFrames_.end(), 0);
}

bool SlideRecorder::push(const unsigned char* frame) {
    ++frames_;
    if (frames_ <= kLearnFrames) {
        const double w = 1.0 / static_cast<double>(frames_);
        for (int i = 0; i < size_; ++i) {
            const auto p = static_cast<std::size_t>(i);
            const double d = wrapDifference(frame[i], background_[p]);
            background_[p] =
                frames_ == 1 ? frame[i] : std::fmod(background_[p] + w * d + 256.0, 256.0);
            if (frames_ > 1) spread_[p] += w * (std::fabs(d) - spread_[p]);
        }
        return false;
    }
    bool rise = false;
    for (int i = 0; i < size_; ++i) {
        const auto p = static_cast<std::size_t>(i);
        // A finger raises a reading by tens of counts; the noise is a few.
        const double threshold = std::max(10.0, 6.0 * spread_[p]);
        const double d = wrapDifference(frame[i], background_[p]);
        if (d >= threshold) rise = true;
        if (touching_ || d >= threshold) {
            if (d >= threshold / 2.0) {
                weight_[p] += d;
                weightedT_[p] += d * static_cast<double>(touchFrames_);
            }
            if (d >= threshold) ++activeFrames_[p];
        }
    }
    if (rise) {
        touching_ = true;
        quietFrames_ = 0;
        ++touchFrames_;
        return false;
    }
    if (!touching_) {
        for (int i = 0; i < size_; ++i) {
            const auto p = static_cast<std::size_t>(i);
            background_[p] = std::fmod(
                background_[p] + wrapDifference(frame[i], background_[p]) / 32.0 + 256.0, 256.0);
        }
        return false;
    }
    if (++quietFrames_ < kLiftFrames) return false;
    if (touchFrames_ >= kShortestSlide) return true;
    nextSlide();  // a tap, not a slide
    return false;
}

std::vector<int> SlideRecorder::movingPositions() const {
    std::vector<std::pair<double, int>> moving;
    for (int i = 0; i < size_; ++i) {
        const auto p = static_cast<std::size_t>(i);
        // The other line, held at the edge, responds throughout the slide;
        // on a short line the finger covers a middle sample most of the way.
        if (activeFrames_[p] == 0 || activeFrames_[p] * 10 >= touchFrames_ * 9) continue;
        moving.emplace_back(weightedT_[p] / weight_[p], i);
    }
    std::sort(moving.begin(), moving.end());
    std::vector<int> out;
    for (const auto& m : moving) out.push_back(m.second);
    return out;
}

namespace {

// splitter position -> device byte for frames of maxSize, undoing what the
// library does to the buffer before it splits: for 16..39 it swaps byte i
// with byte i + (40 - m) / 2 for i = 0 .. m - 1, for 56 it moves bytes 36..63
// down to 28..55.
std::vector<int> deviceBytes(int maxSize) {
    const int bytes = DspLib::requiredBufferSize(maxSize);
    std::vector<int> at(static_cast<std::size_t>(bytes));
    std::iota(at.begin(), at.end(), 0);
    if (maxSize >= 16 && maxSize <= 39) {
        const int h = (40 - maxSize) / 2;
        for (int i = 0; i < maxSize; ++i)
            std::swap(at[static_cast<std::size_t>(i)], at[static_cast<std::size_t>(i + h)]);
    } else if (maxSize == 56) {
        for (int k = 28; k < 56; ++k) at[static_cast<std::size_t>(k)] = k + 8;
    }
    at.resize(static_cast<std::size_t>(maxSize));
    return at;
}

// How badly a slide's positions (device bytes, in time order) fit moving
// steadily along one line: wrong line, jumps, and turns.
double orderPenalty(const std::vector<int>& samples) {
    double penalty = 0.0;
    int up = 0, down = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const int step = samples[i] - samples[i - 1];
        if (std::abs(step) > 2) penalty += 1.0;
        if (step > 0) ++up;
        if (step < 0) ++down;
    }
    return penalty + std::min(up, down);
}

struct Hypothesis {
    DetectedLayout layout;
    double penalty = 1e9;
};

}  // namespace

std::string DetectedLayout::describe() const {
    const int tail = maxSize - split0 - split1;
    std::string text = "line A = samples 0.." + std::to_string(split0 - 1);
    if (tail > 0)
        text +=
            tailReversed
                ? " and " + std::to_string(maxSize - 1) + ".." + std::to_string(split0 + split1)
                : " and " + std::to_string(split0 + split1) + ".." + std::to_string(maxSize - 1);
    text +=
        ", line B = samples " + std::to_string(split0) + ".." + std::to_string(split0 + split1 - 1);
    return text;
}

DetectedLayout matchLayout(int frameBytes, const std::vector<int>& slide1,
                           const std::vector<int>& slide2, bool phaseKnown, int phase) {
    Hypothesis best;
    std::vector<Hypothesis> close;
    if (slide1.empty() || slide2.empty()) return {};
    for (int m = 9; m <= 256; ++m) {
        if (DspLib::requiredBufferSize(m) != frameBytes) continue;
        const std::vector<int> device = deviceBytes(m);
        std::vector<int> splitOf(static_cast<std::size_t>(frameBytes), -1);
        for (int k = 0; k < m; ++k)
            splitOf[static_cast<std::size_t>(device[static_cast<std::size_t>(k)])] = k;
        for (int shift = 0; shift < frameBytes; ++shift) {
            if (phaseKnown && shift != 0) continue;
            const int rotation = phaseKnown ? phase : shift;
            for (int assign = 0; assign < 2; ++assign) {
                const std::vector<int>& lineB = assign == 0 ? slide2 : slide1;
                const std::vector<int>& lineA = assign == 0 ? slide1 : slide2;
                auto splitPosition = [&](int position) {
                    return splitOf[static_cast<std::size_t>((position + rotation) % frameBytes)];
                };
                // Line B is the longest run of its positions without a gap
                // of more than two samples; a stray position outside it
                // (a sample of the other line the finger brushed) counts
                // against the layout below.
                std::vector<int> positions;
                for (int o : lineB) positions.push_back(splitPosition(o));
                std::sort(positions.begin(), positions.end());
                int lo = -1, hi = -1, runLo = -1;
                for (std::size_t i = 0; i < positions.size(); ++i) {
                    if (positions[i] < 0) continue;
                    if (runLo < 0 || positions[i] - positions[i - 1] > 2) runLo = positions[i];
                    if (positions[i] - runLo > hi - lo) {
                        lo = runLo;
                        hi = positions[i];
                    }
                }
                if (lo < 1) continue;
                const int s0 = lo, s1 = hi - lo + 1;
                for (bool reversed : {true, false}) {
                    double penalty = 0.0;
                    std::vector<int> samplesA, samplesB;
                    std::vector<bool> seen(static_cast<std::size_t>(m), false);
                    for (int o : lineA) {
                        const int k = splitPosition(o);
                        if (k < 0 || (k >= s0 && k < s0 + s1)) {
                            penalty += 2.0;
                            continue;
                        }
                        seen[static_cast<std::size_t>(k)] = true;
                        samplesA.push_back(k < s0 ? k : reversed ? s0 + (m - 1 - k) : k - s1);
                    }
                    for (int o : lineB) {
                        const int k = splitPosition(o);
                        if (k < s0 || k >= s0 + s1) {
                            penalty += 2.0;
                            continue;
                        }
                        seen[static_cast<std::size_t>(k)] = true;
                        samplesB.push_back(k - s0);
                    }
                    penalty += orderPenalty(samplesA) + orderPenalty(samplesB);
                    // A sample of the layout no slide passed: the layout is
                    // likely longer than the frame's lines.
                    for (bool s : seen) penalty += s ? 0.0 : 0.75;
                    // Without the frame's start, a first segment of one
                    // sample followed by a reversed rest reads exactly like a
                    // line A without a last segment: the latter is taken.
                    if (s0 == 1 && m > s0 + s1) penalty += 0.75;
                    Hypothesis h;
                    h.layout.found = true;
                    h.layout.frameBytes = frameBytes;
                    h.layout.maxSize = m;
                    h.layout.split0 = s0;
                    h.layout.split1 = s1;
                    h.layout.phase = (frameBytes - rotation) % frameBytes;
                    h.layout.tailReversed = reversed || m == s0 + s1;
                    h.penalty = penalty;
                    if (penalty < best.penalty) best = h;
                    close.push_back(h);
                }
            }
        }
    }
    if (!best.layout.found) return {};
    for (const Hypothesis& h : close) {
        const DetectedLayout& a = h.layout;
        const DetectedLayout& b = best.layout;
        // Where the frames start is not part of the settings: the bridge
        // takes it from the device's pauses, or from its first byte.
        const bool same = a.maxSize == b.maxSize && a.split0 == b.split0 && a.split1 == b.split1 &&
                          a.tailReversed == b.tailReversed;
        if (!same && h.penalty <= best.penalty + 0.5) best.layout.ambiguous = true;
    }
    best.layout.mismatches = static_cast<int>(best.penalty);
    return best.layout;
}

}  // namespace wren::tools
