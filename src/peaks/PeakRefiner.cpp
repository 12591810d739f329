// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "PeakRefiner.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "ClampToRange.h"
#include "Memory.h"
#include "PortableMath.h"
#include "VectorClones.h"

namespace {

using wren::detail::Double4;

constexpr double kFwhmPerSigma = 2.3548200450309493;  // 2 sqrt(2 ln 2)

// A width lesson is taken only from a pulse this many times above the fit's
// residual scatter: noise that happens to peak teaches nothing.
constexpr double kLearnSignalToNoise = 8.0;
// A pulse's fitted height must also reach this many noise deviations of the
// line itself: a window of five samples and four parameters leaves a
// residual that says nothing of the noise, so the test above lets noise
// peaks through. At 4 counts of noise such peaks fit 2 to 3.5 deviations
// high (8-14 counts) and, taken before any finger came, taught a zone a
// third of its width; a finger stands tens of counts high.
constexpr double kLearnHeightDeviations = 5.5;
// Samples either side of a lesson's window left out of the line's noise
// (the flanks of a pulse wider than the width in use).
constexpr int kNoiseMargin = 4;
// The median of |x| for a unit normal x, and the largest reading, in the
// deviations it gives, that the line's noise figure counts (3 loses 0.3 %
// of pure noise, and the top of a finger).
constexpr double kMedianAbsolutePerDeviation = 0.6744897501960817;
constexpr double kNoiseClip = 3.0;
// The step towards the width a fit asks for that one lesson takes at most,
// as a share of the width in use: one fit from a width far off overshoots
// (Gauss-Newton from there is far from linear), and a lesson bounded so
// still pulls the right way. A step beyond the bound by more than
// kMismatchDeviations of the lesson's own deviation is no noise: a palm,
// two fingers or a glitch, which teach nothing.
constexpr double kLearnLargestStep = 0.3;
constexpr double kMismatchDeviations = 3.0;
// Largest deviation of a lesson, as a share of the width in use: a fit that
// tells less teaches nothing (the battery's rows are about the same from 0.3
// to 0.5; a finger held beside a dead sample on line A, seed 5, keeps its
// jitter under 0.5 mm with 0.5, not with 0.3).
constexpr double kLearnLargestSpread = 0.5;
// The information (1 / relative variance) that a width learned elsewhere,
// on this line or the other, brings to a zone's first lesson: known to
// about 10 %. A panel's width changes across the screen, so a zone's own
// lessons soon outweigh it.
constexpr double kPriorInformation = 1.0 / (0.1 * 0.1);
// Fits one pulse may take while it walks towards its width in a zone that
// has learned nothing.
constexpr int kWidthSearches = 4;
constexpr int kLearnEvery = 4;
// Samples a lesson's window holds at least: one more than the fit's
// unknowns with the width (centre, height, constant, width).
constexpr int kMinWidthSamples = 5;
// A zone whose width is known to less than this (relative deviation) learns
// from every fit: the first touches of a fresh library are often at an edge,
// where a width still unsettled moves the position most, and the lessons of
// a pulse that the line's end cuts carry a third of a whole one's.
constexpr double kEarlyInformation = 1.0 / (0.015 * 0.015);
// Lessons a zone has taken before a split weighs the width against it.
constexpr int kEarlyLessons = 8;
// Lessons over which the noise and the height scale are averaged.
constexpr int kFullNoiseLessons = 32;
// The matched filter looks for the pulse this many samples either side of
// the filtered line's peak: at 4 counts of noise a wide pulse's filtered top
// lies up to about 2 samples off its centre.
constexpr int kEvidenceReach = 3;
// The primary peak gives way to the secondary when its pulse evidence is
// below this share of the secondary's: the filter, made for narrow pulses,
// lets noise peaks stand above a wide finger (FWHM 4, 4 counts: about one
// frame in twenty), where the unfiltered line shows no pulse at all.
constexpr double kNoiseEvidenceShare = 0.35;
// A primary whose unfiltered top (the largest of its sample and the two
// beside it) reaches this share of the learned finger height is taken for a
// pulse without the matched filter, when the secondary is beyond the joint
// reach. A noise peak far from the finger reads the noise there, a few
// counts; a finger at least its height less the noise.
constexpr double kFingerTopShare = 0.6;
// Noise variances by which two pulses must lower the sum of squares of a
// joint fit against one pulse. On one pulse the drop is chi-squared with two
// degrees of freedom (above 10.6 in 0.5 % of frames); the learned noise
// variance runs low (at 4 counts 7.1 to 7.9 against the line's 9.05, the
// lessons being the cleaner fits) and the frames whose filtered line shows
// two tops are the noisier ones: hence about twice that.
constexpr double kJointEvidence = 24.0;
// Largest mean square, in learned noise variances, that one pulse may leave
// on the samples of a failed joint fit to be the only pulse there. One
// pulse's mean square over 16 or more degrees of freedom exceeds 2.4 noise
// variances in 0.1 % of fits, about 3 learned ones; a second finger leaves
// many times that.
constexpr double kOnePulseVariances = 3.0;
// Frames of a touch that must show a pulse below kNarrowWidening times the
// learned width before its width is weighed in a split (one noisy frame of a
// wider finger may read that narrow; three running hardly ever).
constexpr double kNarrowWidening = 1.05;
constexpr int kNarrowFrames = 3;
// A still touch's fits keep the width in use at its kHoldWidthFrames-th
// frame while it stays within kHoldWidthReach samples of where it came to
// rest.
// Its lessons still teach the map, for the touches after it: in a zone still
// learning, every lesson moved the width of the next fit, and at a line's end,
// where the centre trades against the width, the reported place walked with it
// over the whole hold (0.1 to 0.4 mm at 1 count of noise), which no smoothing
// tells from a moving finger.
constexpr int kHoldWidthFrames = 6;
constexpr double kHoldWidthReach = 0.5;
// Starts of the retried split, either side of the pulse, in learned widths.
constexpr int kSplitSpreads = 3;
constexpr double kSplitSpread[kSplitSpreads] = {0.8, 1.3, 1.8};

// The least-squares height of the pulse g (2 half + 1 taps) centred on
// sample at, over the samples of the line's count that its window covers.
double CutEvidence(int count, const float* unfiltered, int at, int half, const double* g) {
    const int low = at - half < 0 ? -at : -half;
    const int high = at + half > count - 1 ? count - 1 - at : half;
    double sum = 0.0;
    double norm = 0.0;
    for (int j = low; j <= high; ++j) {
        sum += g[j + half] * unfiltered[at + j];
        norm += g[j + half] * g[j + half];
    }
    return sum / norm;
}

// The largest of samples from..to.
float TopOf(const float* unfiltered, int from, int to) {
    float top = unfiltered[from];
    for (int i = from + 1; i <= to; ++i) top = std::max(top, unfiltered[i]);
    return top;
}

// Whether any of the one-byte flags flags[first..last] is not zero, eight
// at a time.
bool AnyFlagSet(const unsigned char* flags, int first, int last) {
    int i = first;
    for (; i + 8 <= last + 1; i += 8) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, flags + i, sizeof eight);
        if (eight != 0) return true;
    }
    for (; i <= last; ++i) {
        if (flags[i] != 0) return true;
    }
    return false;
}

double Centre(const DspPeak& peak, int count) {
    return static_cast<double>(peak.pos) * (count - 1);
}

void SetCentre(DspPeak& peak, int count, double centre) {
    peak.pos = static_cast<float>(wren::detail::clampToRange(centre / (count - 1), 0.0, 1.0));
}

}  // namespace

void PeakRefiner::PollSlow() {
    const Memory* memory = Memory::getInstance();
    const int newMode = memory->peakFit;
    // A NaN width is none: the fit learns (kept as NaN it would read as a
    // change of setting at every poll).
    const float newFwhm = std::isnan(memory->peakFitWidth) ? 0.0f : memory->peakFitWidth;
    if (newMode != mode || !(newFwhm == fixedFwhm)) Forget();
    mode = newMode;
    fixedFwhm = newFwhm;
    threshold = static_cast<float>(memory->Threshold);
    senseMode = memory->senseMode;
}

void PeakRefiner::Forget() {
    widths.Reset();
    noiseLessons = 0;
    noiseVariance = 0.0;
    valuePerHeight = 0.0;
    fingerHeight = 0.0;
    for (int& wait : fitsToLesson) wait = 0;
    splitHeld = false;
    lastAbove = false;
    narrowFrames = 0;
    stillFrames = 0;
}

WREN_VECTOR_CLONES double PeakRefiner::PulseEvidence(int count, const float* unfiltered, int index,
                                                     int reach, double sigma) {
    // Matched filter: at each sample near the peak, the least-squares height
    // of a pulse of the learned width centred there, on a zero floor (the
    // history stage has taken the baseline off), over the samples the line
    // has. The best of them is where the pulse is, to the nearest sample.
    const int half = HalfWindow(sigma);
    double g[2 * kMaxHalfWindow + 1];
    PulseFit::CentredGaussian(sigma, half, g);
    // The pulse's own sum of squares, over the whole window: the same sum,
    // in the same order, for every position whose window the line does not
    // cut.
    double whole = 0.0;
    for (int t = 0; t <= 2 * half; ++t) whole += g[t] * g[t];
    const int from = index - reach < 0 ? 0 : index - reach;
    const int to = index + reach > count - 1 ? count - 1 : index + reach;
    bool any = false;
    double bestEvidence = 0.0;
    auto take = [&](double e) {
        if (!any || e > bestEvidence) {
            any = true;
            bestEvidence = e;
        }
    };
    auto takeCut = [&](int at) { take(CutEvidence(count, unfiltered, at, half, g)); };
    // Positions whose window the line does not cut, four at a time, each
    // sum in its own lane; the last four may overlap the ones before.
    const int inFrom = from > half ? from : half;
    const int inTo = to < count - 1 - half ? to : count - 1 - half;
    if (inTo - inFrom + 1 < 4) {
        for (int at = from; at <= to; ++at) takeCut(at);
    } else {
        for (int at = from; at < inFrom; ++at) takeCut(at);
        for (int at = inFrom; at <= inTo;) {
            const int start = at + 3 <= inTo ? at : inTo - 3;
            const float* u = unfiltered + start - half;
            Double4 sums = {0.0, 0.0, 0.0, 0.0};
            for (int t = 0; t <= 2 * half; ++t) {
                sums += g[t] * Double4{u[t], u[t + 1], u[t + 2], u[t + 3]};
            }
            for (int lane = at - start; lane < 4; ++lane) take(sums[lane] / whole);
            at = start + 4;
        }
        for (int at = inTo + 1; at <= to; ++at) takeCut(at);
    }
    return bestEvidence;
}

int PeakRefiner::JointReach(double sigma) {
    // The window of one pulse plus the ceiling of two widths: beyond it each
    // pulse reads below about 10 % of its height inside the other's window.
    const int twice = static_cast<int>(2.0 * sigma);
    return HalfWindow(sigma) + (twice < 2.0 * sigma ? twice + 1 : twice);
}

bool PeakRefiner::NeedsEvidence(int count, const float* unfiltered, int primaryIndex,
                                int secondaryIndex, double sigma) const {
    // The pulse evidence decides two things: whether the secondary is fitted
    // together with the primary (only within the joint reach) and whether a
    // primary without a pulse gives way. A primary whose unfiltered top
    // stands at a finger's height is a pulse: its evidence is about that
    // height, and the secondary, to take its place, would need more than
    // 1 / kNoiseEvidenceShare times as much.
    const int apart = primaryIndex > secondaryIndex ? primaryIndex - secondaryIndex
                                                    : secondaryIndex - primaryIndex;
    if (apart <= JointReach(sigma)) return true;
    if (!(fingerHeight > 0.0)) return true;
    return !(TopAround(count, unfiltered, primaryIndex) >= kFingerTopShare * fingerHeight);
}

float PeakRefiner::TopAround(int count, const float* unfiltered, int index) {
    const int from = index > 0 ? index - 1 : 0;
    const int to = index < count - 1 ? index + 1 : count - 1;
    return TopOf(unfiltered, from, to);
}

bool PeakRefiner::TakeEndPulse(int count, const float* unfiltered, DspPeak& primary,
                               DspPeak& secondary, double* sigma) const {
    // The filter's rows at a line's ends are cut, and a cut row of a
    // zero-mean template reads a wide pulse's flank as almost flat: a wide
    // finger within a sample or two of the end reads a few counts there,
    // less than the noise peaks elsewhere on the line, and is neither
    // candidate. The end of the unfiltered line still shows it whole on one
    // side; the matched filter of the learned width over the samples the
    // line has tells a finger there from the noise peak the filter ranked
    // first. Beyond the end the samples count as missing, not as zero: the
    // template is renormalised over the samples it covers (normalized
    // convolution, Knutsson and Westin, CVPR 1993), so the height reads
    // alike at the end and inside.
    if (!(fingerHeight > 0.0) || !(valuePerHeight > 0.0) || count < 2 * kEndSamples + 2)
        return false;
    const float fingerTop = static_cast<float>(kFingerTopShare * fingerHeight);
    if (TopAround(count, unfiltered, primary.index) >= fingerTop) return false;
    double best = 0.0;
    int bestIndex = -1;
    double bestSigma = 0.0;
    for (int end = 0; end < 2; ++end) {
        const int from = end == 0 ? 0 : count - kEndSamples;
        const int to = from + kEndSamples - 1;
        if (primary.index >= from && primary.index <= to) continue;
        if (TopOf(unfiltered, from, to) < fingerTop) continue;
        const double endSigma = SigmaAt(end == 0 ? 0.0 : count - 1.0, count);
        const int half = HalfWindow(endSigma);
        double g[2 * kMaxHalfWindow + 1];
        PulseFit::CentredGaussian(endSigma, half, g);
        for (int at = from; at <= to; ++at) {
            const double e = CutEvidence(count, unfiltered, at, half, g);
            if (e > best) {
                best = e;
                bestIndex = at;
                bestSigma = endSigma;
            }
        }
    }
    if (bestIndex < 0) return false;
    // The primary's evidence at its own sample and beside it only: further
    // towards the end its window would take in the finger's flank.
    const double primarySigma = SigmaAt(Centre(primary, count), count);
    const double primaryEvidence = PulseEvidence(count, unfiltered, primary.index, 1, primarySigma);
    if (!(primaryEvidence < kNoiseEvidenceShare * best)) return false;
    // The primary becomes the secondary, as when a noise primary gives way
    // to the secondary; the pulse at the end takes the level a pulse of its
    // height has where the filter's rows are whole.
    secondary.Set(primary);
    primary.Set(bestIndex, 0.0f, static_cast<float>(best * valuePerHeight));
    SetCentre(primary, count, bestIndex);
    *sigma = bestSigma;
    return true;
}

int PeakRefiner::HalfWindow(double sigma) {
    // Three standard deviations hold all but 0.3 % of what the samples tell
    // about the centre. The ceiling of 3 sigma clamped to 2..8, without the
    // library call.
    const double reach = 3.0 * sigma;
    if (!(reach > 2.0)) return 2;
    if (!(reach < kMaxHalfWindow)) return kMaxHalfWindow;
    const int whole = static_cast<int>(reach);
    return whole < reach ? whole + 1 : whole;
}

double PeakRefiner::SigmaAt(double position, int count) const {
    if (fixedFwhm > 0.0f) {
        return wren::detail::clampToRange(static_cast<double>(fixedFwhm) / kFwhmPerSigma, kMinSigma,
                                          kMaxSigma);
    }
    double learned = widths.At(position, count);
    if (!(learned > 0.0) && otherLine != nullptr) learned = otherLine->Typical();
    return learned > 0.0 ? wren::detail::clampToRange(learned, kMinSigma, kMaxSigma) : kStartSigma;
}

void PeakRefiner::Refine(int count, const float* filtered, const float* unfiltered,
                         DspPeak& primary, DspPeak& secondary) {
    pairNearby =
        senseMode == 2 && (showedTwo || (otherRefiner != nullptr && otherRefiner->showedTwo));
    showedTwo = false;
    if (mode != 1 || unfiltered == nullptr || count < 2 || primary.index < 0) {
        narrowFrames = 0;
        return;
    }
    // At another length the same finger spans other samples, and a known
    // width follows no sudden change (a lesson far beyond its bound is
    // taken for two fingers or a palm): the line starts afresh.
    if (count != learnedCount) {
        Forget();
        learnedCount = count;
    }
    // A line without a touch starts the next one afresh.
    if (!(filtered[primary.index] >= threshold)) narrowFrames = 0;
    if (!(filtered[primary.index] >= kLevelShare * threshold)) return;
    // Two candidates above the threshold: the unfiltered line tells which
    // of them is a pulse. A primary without one gives way to the secondary;
    // a secondary without one is not fitted together with the primary (a
    // pulse made of noise would bend the fit).
    bool secondaryPulse = true;
    // The width at the primary peak, once looked up; nothing is learned
    // before the primary's own fit, so it stays what SigmaAt would give.
    double sigma = 0.0;
    if (TakeEndPulse(count, unfiltered, primary, secondary, &sigma)) {
        secondaryPulse = false;
    } else if (secondary.index >= 0 && filtered[secondary.index] >= threshold) {
        const double primarySigma = SigmaAt(Centre(primary, count), count);
        sigma = primarySigma;
        if (NeedsEvidence(count, unfiltered, primary.index, secondary.index, primarySigma)) {
            const double secondarySigma = SigmaAt(Centre(secondary, count), count);
            const double primaryEvidence =
                PulseEvidence(count, unfiltered, primary.index, kEvidenceReach, primarySigma);
            const double secondaryEvidence =
                PulseEvidence(count, unfiltered, secondary.index, kEvidenceReach, secondarySigma);
            if (primaryEvidence < kNoiseEvidenceShare * secondaryEvidence) {
                const DspPeak noise = primary;
                primary.Set(secondary);
                secondary.Set(noise);
                secondaryPulse = false;
                sigma = secondarySigma;
            } else if (secondaryEvidence < kNoiseEvidenceShare * primaryEvidence) {
                secondaryPulse = false;
            }
        }
    }
    const double primaryLevel = filtered[primary.index];
    const bool secondaryCounts =
        secondary.index >= 0 && filtered[secondary.index] >= kSecondaryShare * primaryLevel;
    const bool secondaryTouch = secondary.index >= 0 && filtered[secondary.index] >= threshold;
    showedTwo = senseMode == 2 && secondaryTouch;
    const double centre = Centre(primary, count);
    if (secondaryTouch && secondaryPulse &&
        filtered[secondary.index] >= kJointShare * primaryLevel) {
        // Two touches are fitted together when either still reads above
        // about 10 % of its height inside the other's window. A secondary
        // peak below the threshold or far weaker than the primary (noise,
        // mostly) is never fitted with it: a pulse made of noise would bend
        // the fit. Peaks further apart than the widest pulse's reach need no
        // width.
        const int apart = primary.index > secondary.index ? primary.index - secondary.index
                                                          : secondary.index - primary.index;
        if (apart <= kMaxJointReach) {
            if (!(sigma > 0.0)) sigma = SigmaAt(centre, count);
            if (apart <= JointReach(sigma) &&
                FitTwo(count, unfiltered, primary, secondary) != Joint::One) {
                return;
            }
        }
    }
    if (!(sigma > 0.0)) sigma = SigmaAt(centre, count);
    // A touch is above the threshold in two frames running at about the same
    // place; noise that happens to peak is not, and teaches no width.
    const bool above = primaryLevel >= threshold;
    const bool touch = above && lastAbove && std::fabs(centre - lastCentre) < 1.0;
    lastAbove = above;
    lastCentre = centre;
    // The single-touch path reads only the primary peak. In the dual-touch
    // path a pulse may be two fingers when the secondary peak is no touch.
    const bool dual = senseMode == 2;
    DspPeak* splitInto = dual && above && !secondaryTouch ? &secondary : nullptr;
    sigma = HeldSigma(touch, centre, sigma);
    if (!FitOne(count, unfiltered, primary, sigma, touch, splitInto)) return;
    if (split) {
        showedTwo = true;
        return;
    }
    if (secondaryCounts && dual) {
        FitOne(count, unfiltered, secondary, SigmaAt(Centre(secondary, count), count), false,
               nullptr);
    }
}

double PeakRefiner::HeldSigma(bool touch, double centre, double sigma) {
    if (fixedFwhm > 0.0f || !touch) {
        stillFrames = 0;
        return sigma;
    }
    // Still: within kHoldWidthReach of where it was when it came to rest.
    if (stillFrames == 0 || !(std::fabs(centre - stillCentre) < kHoldWidthReach)) {
        stillFrames = 1;
        stillCentre = centre;
    } else if (stillFrames < kHoldWidthFrames && ++stillFrames == kHoldWidthFrames) {
        stillSigma = sigma;
    }
    return stillFrames == kHoldWidthFrames ? stillSigma : sigma;
}

bool PeakRefiner::Split(int count, const float* unfiltered, DspPeak& primary, DspPeak& secondary) {
    const bool held = splitHeld;
    splitHeld = false;
    if (noiseLessons == 0 || !(valuePerHeight > 0.0) || !(noiseVariance > 0.0)) return false;
    const double centre = result.centre[0];
    // A pair split in the last frame nearby stays split on the averaged
    // evidence and any width (see kHeldSplitEvidence).
    const bool again = held && std::fabs(centre - splitCentre) < 1.0;
    const double sigma = SigmaAt(centre, count);
    double wide = sigma + result.widthStep;
    // The width is weighed only where it has been learned from a few
    // lessons (a zone's first lessons may be well off it, and a pulse split
    // teaches nothing, so a width too narrow would split every touch there)
    // and only once the line's touch has shown a pulse of about that width:
    // a second finger widens what was one finger, while a wider finger
    // lands wide and stays one.
    if (wide < kNarrowWidening * sigma && narrowFrames < kNarrowFrames) ++narrowFrames;
    const bool weighWidth =
        narrowFrames >= kNarrowFrames && widths.LessonsAt(centre, count) >= kEarlyLessons;
    const double widening = weighWidth ? kSplitWidening : kUnlearnedSplitWidening;
    if (!again && !(wide > widening * sigma)) return false;
    if (wide < sigma) wide = sigma;

    // The pulse as one finger of free width (two more width steps) ...
    const int half = HalfWindow(wide) + 1;
    const int middle = static_cast<int>(std::lround(centre));
    const int first = middle - half < 0 ? 0 : middle - half;
    int last = middle + half > count - 1 ? count - 1 : middle + half;
    if (last - first + 1 > PulseFit::kMaxSamples) last = first + PulseFit::kMaxSamples - 1;
    const int samples = last - first + 1;
    if (samples < 8) return false;
    PulseFit::Result one;
    bool oneFits = true;
    for (int step = 0; step < 2 && oneFits; ++step) {
        wide = wren::detail::clampToRange(wide, kMinSigma, kMaxSigma);
        oneFits = FitPulses(unfiltered, first, last, wide, 1, &centre, &one, true);
        if (oneFits) wide += one.widthStep;
    }
    // ... and as two fingers of the learned width, from the starts that
    // width implies.
    PulseFit::Result two;
    bool twoFits = false;
    // Two narrow pulses about three widths apart show a flat top that no
    // single pulse fits: its free width runs away and gives no starts, and
    // one pulse of the learned width is what two are compared with then.
    // Gauss-Newton on narrow pulses finds them only from starts within about
    // a width: where the width's starts give none, a few spreads in turn.
    const bool runaway = !oneFits || !(wide < kMaxSigma);
    if (!runaway) {
        if (wide < sigma) wide = sigma;
        const double apart = 2.0 * std::sqrt(std::max(wide * wide - sigma * sigma, 0.25));
        const double starts[2] = {centre - 0.5 * apart, centre + 0.5 * apart};
        twoFits = FitPulses(unfiltered, first, last, sigma, 2, starts, &two);
    }
    for (int k = 0; !twoFits && k < kSplitSpreads; ++k) {
        const double spread = kSplitSpread[k] * sigma;
        const double starts[2] = {centre - spread, centre + spread};
        twoFits = FitPulses(unfiltered, first, last, sigma, 2, starts, &two);
    }
    if (!twoFits) return false;
    if (runaway) {
        if (!FitPulses(unfiltered, first, last, sigma, 1, &centre, &one)) return false;
        wide = sigma;
    }

    // Two fingers only when they explain the samples clearly better than one
    // wider finger: by kSplitEvidence times the noise variance in the sum of
    // squares (a likelihood-ratio test), at least kMinSplitSamples apart and
    // neither much weaker than the other.
    const double oneSquares = one.residualRms * one.residualRms * (samples - 3);
    const double twoSquares = two.residualRms * two.residualRms * (samples - 5);
    const double excess =
        weighWidth && wide > sigma ? (wide - sigma) / (kWidthSpread * sigma) : 0.0;
    const double evidence = (oneSquares - twoSquares) / noiseVariance + excess * excess;
    const double averaged =
        again ? splitEvidence + kHeldSplitRate * (evidence - splitEvidence) : evidence;
    // Where the other line shows two fingers and this one a single pulse,
    // both fingers are in it: less evidence is needed (kPairSplitEvidence).
    const bool pairInPulse = otherRefiner != nullptr && otherRefiner->showedTwo;
    const double needed = again         ? kHeldSplitEvidence
                          : pairInPulse ? kPairSplitEvidence
                                        : kSplitEvidence;
    if (!(averaged > needed)) return false;
    if (!(std::fabs(two.centre[0] - two.centre[1]) >= kMinSplitSamples)) return false;
    const int strong = two.height[0] >= two.height[1] ? 0 : 1;
    if (!(two.height[1 - strong] >= kSplitShare * two.height[strong])) return false;
    for (int k = 0; k < 2; ++k) {
        DspPeak& peak = k == 0 ? primary : secondary;
        const int which = k == 0 ? strong : 1 - strong;
        const int index = wren::detail::clampToRange(
            static_cast<int>(std::lround(two.centre[which])), 0, count - 1);
        peak.Set(index, 0.0f, static_cast<float>(two.height[which] * valuePerHeight));
        SetCentre(peak, count, two.centre[which]);
    }
    splitHeld = true;
    splitCentre = centre;
    splitEvidence = averaged;
    return true;
}

bool PeakRefiner::FitOne(int count, const float* unfiltered, DspPeak& peak, double sigma,
                         bool touch, DspPeak* splitInto) {
    split = false;
    const double start = Centre(peak, count);
    const int centre = peak.index;
    // A window that the line does not cut is symmetric about the pulse,
    // where the width does not trade against the centre. A cut one still
    // teaches it, by what it tells (the width's information after the
    // joint step on width and centre, PulseFit's widthStep): a peak on the
    // line's last sample shows the top and one flank whole, one whose
    // centre lies beyond the end almost nothing. Without these lessons a
    // line touched only near one end, as along an edge, would learn its
    // width there late or never.
    const bool learn = fixedFwhm <= 0.0f && touch;
    // The width in use, a prior for a zone's first lesson when it rests on
    // what either line has learned (see the lesson below).
    const double prior = sigma;
    for (int search = 0;; ++search) {
        const int half = HalfWindow(sigma);
        int first = centre - half < 0 ? 0 : centre - half;
        int last = centre + half > count - 1 ? count - 1 : centre + half;
        // The width is learned from every kLearnEvery-th fit once the zone
        // knows it: it changes slowly, and a lesson costs a larger solve.
        bool lesson = false;
        // A window the line's end cuts to fewer samples than the fit with
        // the width has unknowns plus one tells nothing of the width (what
        // its information reads is rounding): a lesson takes the samples it
        // needs from the inner side.
        if (learn && last - first + 1 < kMinWidthSamples && count >= kMinWidthSamples) {
            if (first == 0) last = kMinWidthSamples - 1;
            if (last == count - 1) first = count - kMinWidthSamples;
        }
        // A sample that may be dead reads the noise where the pulse has a
        // flank: the width it would teach is far too narrow, and once learnt
        // it stays (a sudden change teaches nothing). A repaired one is an
        // estimate that the width's information would count as a reading.
        if (learn && !HoldsSuspect(first, last) && !HoldsRepaired(first, last)) {
            const int zone = PulseWidthMap::NearestZone(start, count);
            int& wait = fitsToLesson[zone];
            lesson = search > 0 || wait == 0 || widths.InformationIn(zone) < kEarlyInformation;
            if (search == 0) wait = wait == 0 ? kLearnEvery - 1 : wait - 1;
        }
        if (!lesson) {
            first = centre - half < 0 ? 0 : centre - half;
            last = centre + half > count - 1 ? count - 1 : centre + half;
        }
        if (!FitPulses(unfiltered, first, last, sigma, 1, &start, &result,
                       lesson || splitInto != nullptr)) {
            return false;
        }
        // Two fingers close together look like one wider finger: tell them
        // apart before the width walks towards theirs.
        if (search == 0 && splitInto != nullptr && Split(count, unfiltered, peak, *splitInto)) {
            split = true;
            return true;
        }
        if (!lesson) break;
        const double step = result.widthStep;
        // Beside a second finger a pulse wider than one finger by the split's
        // margin may be both of them: it teaches no width, else a pair held
        // close together widens the width it is split against until it no
        // longer splits.
        if (pairNearby && splitInto != nullptr && step > (kSplitWidening - 1.0) * sigma) break;
        const double bound = kLearnLargestStep * sigma;
        // Nothing learned in this zone yet and the width in use far off:
        // walk towards the width the fit asks for and fit again, a width fit
        // by alternation, as long as the walk lasts. Once the zone has a
        // lesson, a bounded step is all one fit teaches.
        if (!widths.HasLearned(start, count) && !(std::fabs(step) < bound) &&
            search + 1 < kWidthSearches) {
            const double walked = wren::detail::clampToRange(sigma + (step > 0.0 ? bound : -bound),
                                                             kMinSigma, kMaxSigma);
            if (walked != sigma) {
                sigma = walked;
                continue;
            }
        }
        // What the width in use rests on: learned somewhere on either line,
        // or nothing but kStartSigma. Nothing above has taught either map
        // since the fit began, so this reads what it read then.
        const bool informed =
            widths.Typical() > 0.0 || (otherLine != nullptr && otherLine->Typical() > 0.0);
        Learn(peak, count, unfiltered, first, last, sigma, informed ? prior : 0.0);
        break;
    }
    SetCentre(peak, count, result.centre[0]);
    return true;
}

double PeakRefiner::WidthSpread() const {
    // The lesson's variance is the noise variance over the width's
    // information (its Cramer-Rao bound); the line's noise once learned,
    // else this fit's own scatter.
    const double noise = noiseLessons > 0 ? noiseVariance : result.residualRms * result.residualRms;
    if (!(noise > 0.0) || !(result.widthInformation > 0.0)) return HUGE_VAL;
    return std::sqrt(noise / result.widthInformation);
}

double PeakRefiner::LineNoiseVariance(int count, const float* unfiltered, int first,
                                      int last) const {
    // Once the line has taken lessons, the noise they learned. Before, the
    // line away from the window (the history stage has taken the baseline
    // off) read by sigma clipping: the median absolute reading gives a first
    // deviation, and the mean square of the readings within kNoiseClip of
    // those the figure. Another finger on the line, even a wide one, moves
    // the median little, where a plain mean square would read it as noise
    // and hold off every lesson; the mean square varies less than the
    // median, which alone lets a noise peak through now and then.
    if (noiseLessons > 0) return noiseVariance;
    float away[kMaxLineSamples];
    int samples = 0;
    for (int i = 0; i < count && i < kMaxLineSamples; ++i) {
        if (i >= first - kNoiseMargin && i <= last + kNoiseMargin) continue;
        away[samples++] = std::fabs(unfiltered[i]);
    }
    if (samples == 0) return 0.0;
    std::nth_element(away, away + samples / 2, away + samples);
    const double clip = kNoiseClip * away[samples / 2] / kMedianAbsolutePerDeviation;
    double squares = 0.0;
    int kept = 0;
    for (int i = 0; i < samples; ++i) {
        if (away[i] > clip) continue;
        squares += static_cast<double>(away[i]) * away[i];
        ++kept;
    }
    return kept > 0 ? squares / kept : 0.0;
}

void PeakRefiner::Learn(const DspPeak& peak, int count, const float* unfiltered, int first,
                        int last, double sigma, double prior) {
    if (!(result.height[0] > kLearnSignalToNoise * result.residualRms)) return;
    const double height = result.height[0];
    if (!(height * height >= kLearnHeightDeviations * kLearnHeightDeviations *
                                 LineNoiseVariance(count, unfiltered, first, last)))
        return;
    // A fit that tells the width to no better than half of it teaches
    // nothing: noise that happens to peak, a pulse whose centre lies beyond
    // the line's end, a pulse in heavy noise.
    const double spread = WidthSpread();
    if (!(spread < kLearnLargestSpread * sigma)) return;
    const double step = result.widthStep;
    const double bound = kLearnLargestStep * sigma;
    if (!(std::fabs(step) < bound + kMismatchDeviations * spread)) return;
    const double taken = step > bound ? bound : (step < -bound ? -bound : step);
    // Its weight: 1 / its relative variance.
    const double weight = sigma * sigma / (spread * spread);
    // A prior is worth what its zones know, and never more than
    // kPriorInformation.
    double priorWeight = 0.0;
    if (prior > 0.0) {
        const double own = widths.InformationAt(result.centre[0], count);
        priorWeight =
            own > 0.0 ? own : (otherLine != nullptr ? otherLine->TypicalInformation() : 0.0);
        priorWeight = std::min(priorWeight, kPriorInformation);
    }
    widths.Learn(result.centre[0], count,
                 wren::detail::clampToRange(sigma + taken, kMinSigma, kMaxSigma), weight, prior,
                 priorWeight);
    LearnScale(peak, result);
}

bool PeakRefiner::HoldsRepaired(int first, int last) const {
    // A bool is one byte, zero when false.
    return repaired != nullptr &&
           AnyFlagSet(reinterpret_cast<const unsigned char*>(repaired), first, last);
}

bool PeakRefiner::HoldsSuspect(int first, int last) const {
    return suspect != nullptr && AnyFlagSet(suspect, first, last);
}

bool PeakRefiner::FitPulses(const float* unfiltered, int first, int last, double sigma, int pulses,
                            const double* starts, PulseFit::Result* out, bool wantWidthStep) {
    if (last >= kMaxLineSamples || !HoldsRepaired(first, last))
        return PulseFit::Fit(unfiltered, first, last, sigma, pulses, starts, out, wantWidthStep);
    return FitWeighted(unfiltered, first, last, sigma, pulses, starts, out, wantWidthStep);
}

__attribute__((noinline)) bool PeakRefiner::FitWeighted(const float* unfiltered, int first,
                                                        int last, double sigma, int pulses,
                                                        const double* starts, PulseFit::Result* out,
                                                        bool wantWidthStep) {
    // A repaired sample is an estimate (its neighbours' noise amplified by
    // the logarithm, and the repair's curvature), not a reading: it enters
    // the fit with the weight kRepairedWeight. PulseFit weighs every sample
    // alike; the weighted fit is the one in which the sample reads w y +
    // (1 - w) f, y its value and f what that fit predicts there. Giving it
    // that value from the last fit and fitting again approaches the point
    // by about the sample's leverage (1 - w) each step, slowly beside a
    // narrow pulse, where the leverage is near one; the step is close to
    // affine in the value, so Aitken's extrapolation from two steps lands
    // on it.
    for (int i = first; i <= last; ++i) patched[i] = unfiltered[i];
    const double k = 1.0 / (2.0 * sigma * sigma);
    auto predict = [&](int i) {
        double model = out->offset;
        for (int p = 0; p < pulses; ++p) {
            const double u = i - out->centre[p];
            model += out->height[p] * wren::detail::portableExp(-k * u * u);
        }
        return model;
    };
    double before[kMaxLineSamples];
    for (int cycle = 0; cycle < kMissingCycles; ++cycle) {
        for (int i = first; i <= last; ++i) before[i] = patched[i];
        double once[kMaxLineSamples];
        for (int step = 0; step < 2; ++step) {
            if (!PulseFit::Fit(patched, first, last, sigma, pulses, starts, out, wantWidthStep))
                return false;
            for (int i = first; i <= last; ++i) {
                if (!repaired[i]) continue;
                const double next =
                    kRepairedWeight * unfiltered[i] + (1.0 - kRepairedWeight) * predict(i);
                if (step == 0) once[i] = next;
                patched[i] = static_cast<float>(next);
            }
        }
        for (int i = first; i <= last; ++i) {
            if (!repaired[i]) continue;
            const double x0 = before[i];
            const double x1 = once[i];
            const double x2 = patched[i];
            const double bend = x2 - 2.0 * x1 + x0;
            if (std::fabs(bend) > 1e-9)
                patched[i] = static_cast<float>(x2 - (x2 - x1) * (x2 - x1) / bend);
        }
    }
    return PulseFit::Fit(patched, first, last, sigma, pulses, starts, out, wantWidthStep);
}

void PeakRefiner::LearnScale(const DspPeak& peak, const PulseFit::Result& fit) {
    const double rate =
        noiseLessons + 1 < kFullNoiseLessons ? 1.0 / (noiseLessons + 1) : 1.0 / kFullNoiseLessons;
    if (noiseLessons < kFullNoiseLessons) ++noiseLessons;
    noiseVariance += rate * (fit.residualRms * fit.residualRms - noiseVariance);
    valuePerHeight += rate * (static_cast<double>(peak.value) / fit.height[0] - valuePerHeight);
    fingerHeight += rate * (fit.height[0] - fingerHeight);
}

PeakRefiner::Joint PeakRefiner::FitTwo(int count, const float* unfiltered, DspPeak& primary,
                                       DspPeak& secondary) {
    const double starts[2] = {Centre(primary, count), Centre(secondary, count)};
    const double sigma = SigmaAt(0.5 * (starts[0] + starts[1]), count);
    const int half = HalfWindow(sigma);
    const int low = primary.index < secondary.index ? primary.index : secondary.index;
    const int high = primary.index < secondary.index ? secondary.index : primary.index;
    const int first = low - half < 0 ? 0 : low - half;
    int last = high + half > count - 1 ? count - 1 : high + half;
    if (last - first + 1 > PulseFit::kMaxSamples) last = first + PulseFit::kMaxSamples - 1;
    bool two = FitPulses(unfiltered, first, last, sigma, 2, starts, &result);
    if (!two) {
        // Two fingers a little under two widths apart can show on the
        // filtered line as two tops drawn together, from which Gauss-Newton
        // fails; once more from starts at least a width either side of
        // their middle (each on its own side).
        const double middle = 0.5 * (starts[0] + starts[1]);
        const double spread = std::max(0.5 * std::fabs(starts[1] - starts[0]), sigma);
        const double side = starts[0] <= starts[1] ? -1.0 : 1.0;
        const double apart[2] = {middle + side * spread, middle - side * spread};
        two = FitPulses(unfiltered, first, last, sigma, 2, apart, &result);
    }
    // Two pulses that fall onto each other are one pulse: fit it alone.
    if (two && std::fabs(result.centre[0] - result.centre[1]) < 0.5) return Joint::One;
    // In noise one wide pulse shows two tops on the filtered line; two
    // pulses of the learned width then fit it about as well as one, half a
    // width to either side of it, or the joint fit fails. Once the noise is
    // known, two pulses stand only when they explain the samples clearly
    // better than one pulse of the learned width (a likelihood-ratio test:
    // kJointEvidence noise variances in the sum of squares for the two
    // parameters the second pulse adds); a failed joint fit is one pulse
    // when one pulse leaves no more than noise (kOnePulseVariances).
    if (noiseLessons > 0 && noiseVariance > 0.0) {
        PulseFit::Result one;
        if (FitPulses(unfiltered, first, last, sigma, 1, starts, &one)) {
            const int samples = last - first + 1;
            const double oneSquares = one.residualRms * one.residualRms * (samples - 3);
            if (!two) {
                return one.residualRms * one.residualRms < kOnePulseVariances * noiseVariance
                           ? Joint::One
                           : Joint::Neither;
            }
            const double twoSquares = result.residualRms * result.residualRms * (samples - 5);
            if (oneSquares - twoSquares < kJointEvidence * noiseVariance) return Joint::One;
        }
    }
    // Fitted apart, each would be pulled towards the other: when the joint
    // fit fails the peak finder's positions stay.
    if (!two) return Joint::Neither;
    SetCentre(primary, count, result.centre[0]);
    SetCentre(secondary, count, result.centre[1]);
    return Joint::Two;
}
