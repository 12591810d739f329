// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>

#include "DspPeak.h"
#include "PulseFit.h"
#include "PulseWidthMap.h"

// Opt-in sub-sample estimator of the peak finder (setting peakFit): replaces
// the positions that the three-point parabola and its sine-table corrections
// give with a least-squares Gaussian fit (PulseFit) on the unfiltered line,
// with the pulse width learned from the line itself (PulseWidthMap) unless
// the setting peakFitWidth fixes it. Heights stay as the peak finder gives
// them (filtered-line units), so thresholds mean what they meant.
//
// Two candidates whose fitting windows overlap are fitted together as two
// pulses, so that neither pulls the other. Every fit that fails leaves the
// peak finder's position. One instance per peak finder; fixed storage.
class PeakRefiner {
  public:
    // A secondary peak below this share of the primary's filtered level is
    // noise or a side lobe of the filter: it is neither refined nor fitted
    // together with the primary.
    static constexpr double kSecondaryShare = 0.2;
    // A secondary touch is fitted together with a nearby primary only from
    // this share of the primary's filtered level on.
    static constexpr double kJointShare = 0.5;
    // A primary peak below this share of the Threshold setting (in filtered
    // units) is no touch the sense stage would take: left as it is.
    static constexpr double kLevelShare = 0.5;
    // Pulse widths the fit accepts, as standard deviations in samples.
    static constexpr double kMinSigma = 0.35;
    static constexpr double kMaxSigma = 4.0;
    // The width taken before anything is learned on either line: 2 samples
    // at half maximum. A guess wider than the pulse pushes a touch at an
    // edge out beyond the end of the line, where it is lost against the
    // clamp until a lesson comes; one narrower pulls it inwards, by less.
    static constexpr double kStartSigma = 2.0 / 2.3548200450309493;
    // Splitting a pulse in two (dual-touch path): the width it asks for must
    // be kSplitWidening above the learned one (kUnlearnedSplitWidening where
    // the width has had fewer than a few lessons); two fingers must lower
    // the sum of squares by kSplitEvidence noise variances against one
    // finger of free width, lie at least kMinSplitSamples apart, and the
    // weaker carry at least kSplitShare of the stronger's height. Where the
    // width has been learned, a finger is one of the learned width give or
    // take kWidthSpread of it: the free width's excess over that counts as
    // evidence too, (excess / (kWidthSpread sigma))^2 noise variances, the
    // penalty of a Gaussian prior on the width (a maximum a posteriori
    // comparison of the two models). Without it two fingers 1.2 widths
    // apart, whose sum is a nearly Gaussian pulse 1.17 times as wide, fail
    // the sum-of-squares test in most frames. A pulse split in the previous
    // frame at about the same place stays split, whatever its width, while
    // the evidence averaged over the frames (weight kHeldSplitRate for the
    // newest) stays above kHeldSplitEvidence: a pair that flickers between
    // one finger and two loses its tracks, and one wider finger split by
    // chance is whole again within a few frames. Where the other line shows
    // two fingers in its latest frame and this line one pulse, both fingers
    // lie in that pulse, and kPairSplitEvidence is enough (two fingers
    // crossing on one line separate again a frame or two sooner).
    static constexpr double kSplitWidening = 1.1;
    static constexpr double kUnlearnedSplitWidening = 1.2;
    static constexpr double kWidthSpread = 0.06;
    static constexpr double kSplitEvidence = 4.0;
    static constexpr double kHeldSplitEvidence = 1.5;
    static constexpr double kPairSplitEvidence = 2.5;
    static constexpr double kHeldSplitRate = 0.25;
    static constexpr double kMinSplitSamples = 1.2;
    static constexpr double kSplitShare = 0.3;

    // Reloads peakFit, peakFitWidth, Threshold and senseMode from the settings store; a change of
    // either forgets what was learned.
    void PollSlow();
    bool Enabled() const { return mode == 1; }

    // Refines primary and secondary (as the peak finder set them from the
    // filtered line) on unfiltered, the count samples the filter was given.
    // filtered is the filtered line, whose levels decide which peaks count.
    // A line of another count than the last (another frame size or split)
    // first forgets what was learned, which is in the last line's samples.
    void Refine(int count, const float* filtered, const float* unfiltered, DspPeak& primary,
                DspPeak& secondary);

    // Standard deviation (samples) the next fit at position (samples) uses:
    // the fixed width, else the width learned here, else (nothing learned on
    // this line yet) the typical width learned on the other line, else
    // kStartSigma.
    double SigmaAt(double position, int count) const;
    // The other sensor line's widths (nullptr: none); the map must outlive
    // this refiner or be unset first.
    void SetOtherLine(const PulseWidthMap* widths) { otherLine = widths; }
    const PulseWidthMap& GetWidths() const { return widths; }
    // The other sensor line's refiner (nullptr: none), read for whether it
    // saw two fingers in its latest frame; it must outlive this refiner or be
    // unset first.
    void SetOtherRefiner(const PeakRefiner* other) { otherRefiner = other; }
    // Samples of the unfiltered line whose values were repaired (flags[i]
    // set; an estimate, not a reading), for the next Refine: the fits give
    // them a small weight (kRepairedWeight). nullptr: none. The flags must
    // cover the line and outlive their use.
    void SetRepairedSamples(const bool* flags) { repaired = flags; }
    // Samples of the unfiltered line that may read a fault not yet repaired
    // (flags[i] nonzero), for the next Refine: a fit whose window holds one
    // teaches no width. nullptr: none. As SetRepairedSamples, they must cover
    // the line and outlive their use.
    void SetSuspectSamples(const std::uint8_t* flags) { suspect = flags; }

  private:
    // A repaired sample's weight in a fit against a reading's: its error
    // is about three times the noise (the battery's dead-sample row at
    // FWHM 1.5 and 2.2 is best from 0.1 down to 0.25; at 0, left out, a
    // width learnt before the sample was found moves a narrow pulse).
    static constexpr double kRepairedWeight = 0.1;
    static constexpr int kMaxLineSamples = 128;  // longest line with weighted samples
    static constexpr int kMissingCycles = 3;     // Aitken steps of a weighted fit
    // Whether a sample in first..last was repaired.
    bool HoldsRepaired(int first, int last) const;
    // Whether a sample in first..last is suspect (SetSuspectSamples).
    bool HoldsSuspect(int first, int last) const;
    // PulseFit::Fit on unfiltered, the repaired samples weighted down.
    bool FitPulses(const float* unfiltered, int first, int last, double sigma, int pulses,
                   const double* starts, PulseFit::Result* out, bool wantWidthStep = false);
    // FitPulses where the window holds a repaired sample (last below
    // kMaxLineSamples), out of line so that the common case stays small.
    bool FitWeighted(const float* unfiltered, int first, int last, double sigma, int pulses,
                     const double* starts, PulseFit::Result* out, bool wantWidthStep);
    // Samples each side of a pulse's centre that its fit uses.
    static int HalfWindow(double sigma);
    // Samples apart within which two pulses of this width are fitted together.
    static int JointReach(double sigma);
    // Whether the matched filter's verdict on the two peaks can change what
    // Refine does with them; sigma is the width at the primary.
    bool NeedsEvidence(int count, const float* unfiltered, int primaryIndex, int secondaryIndex,
                       double sigma) const;
    static constexpr int kMaxHalfWindow = 8;
    // Samples at each end of the line where a finger may stand unseen by
    // the filter (see TakeEndPulse).
    static constexpr int kEndSamples = 3;
    // The largest unfiltered sample at index and beside it.
    static float TopAround(int count, const float* unfiltered, int index);
    // When the primary shows no finger on the unfiltered line and one end
    // of the line does (the matched filter of the learned width finds a
    // pulse there more than 1 / kNoiseEvidenceShare times the primary's),
    // makes that pulse the primary (sigma its width) and the primary the
    // secondary; false, both left, otherwise or before a finger height is
    // learned.
    bool TakeEndPulse(int count, const float* unfiltered, DspPeak& primary, DspPeak& secondary,
                      double* sigma) const;
    // The largest least-squares height (line units) of a pulse of width
    // sigma centred on a sample within reach of index, on the unfiltered
    // line: a matched filter of the learned width, which tells a finger from
    // a noise peak of the filtered line.
    static double PulseEvidence(int count, const float* unfiltered, int index, int reach,
                                double sigma);
    // Widest gap (samples) between two peaks fitted together: the half
    // window plus twice the standard deviation, at kMaxSigma.
    static constexpr int kMaxJointReach = 8 + 8;
    // touch: the peak is a touch (see Refine), so it may teach the width;
    // splitInto, when given, receives the second finger if the pulse is two
    // (split is then set and peak holds the stronger).
    // sigma is SigmaAt the peak's position.
    bool FitOne(int count, const float* unfiltered, DspPeak& peak, double sigma, bool touch,
                DspPeak* splitInto);
    // Dual-touch path: tells whether the pulse just fitted into primary is
    // two fingers too close for the filtered line to show two peaks, and if
    // so puts them into primary (the stronger) and secondary.
    bool Split(int count, const float* unfiltered, DspPeak& primary, DspPeak& secondary);
    // Learns the width from the single-pulse fit just made with width sigma
    // (result, its width step and information), and with it the noise and
    // the height scale; prior (0: none) is the width learned elsewhere that
    // a zone with no lesson of its own starts from.
    void Learn(const DspPeak& peak, int count, const float* unfiltered, int first, int last,
               double sigma, double prior);
    // The line's noise variance, unfiltered-line units squared: the one its
    // lessons learned, else that of the samples well away from first..last.
    double LineNoiseVariance(int count, const float* unfiltered, int first, int last) const;
    // The deviation (samples) of the width the last single-pulse fit asks
    // for; HUGE_VAL when it tells nothing of it.
    double WidthSpread() const;
    // Learns the noise and the filtered height per fitted height from a lesson.
    void LearnScale(const DspPeak& peak, const PulseFit::Result& fit);
    // What a joint fit of two candidates found: two pulses (both refined),
    // one pulse (both left, to be fitted alone) or neither (both left as
    // the peak finder set them).
    enum class Joint { Two, One, Neither };
    Joint FitTwo(int count, const float* unfiltered, DspPeak& primary, DspPeak& secondary);

    // Forgets the widths, the noise, the height scale and the touch and
    // split followed.
    void Forget();

    int mode = 0;             // copy of peakFit: 0 off, 1 Gaussian fit
    float fixedFwhm = 0.0f;   // copy of peakFitWidth, samples; 0 = learn
    float threshold = 10.0f;  // copy of Threshold, filtered-line units
    int senseMode = 1;        // copy of senseMode: secondaries are refined in mode 2 only
    // Fits near each zone of the width map until its next lesson: a zone
    // learns from every fit until it knows its width, then from every
    // kLearnEvery-th.
    int fitsToLesson[PulseWidthMap::kZones] = {};
    int noiseLessons = 0;         // lessons behind the two figures below
    double noiseVariance = 0.0;   // scatter of the samples about good fits, squared
    double valuePerHeight = 0.0;  // the peak finder's height per fitted height
    double fingerHeight = 0.0;    // fitted height of good fits, unfiltered-line units
    bool split = false;           // the last FitOne split its pulse in two
    bool splitHeld = false;       // the last Split call split its pulse
    double splitCentre = 0.0;     // where, samples
    double splitEvidence = 0.0;   // the held split's averaged evidence, noise variances
    bool lastAbove = false;       // the previous primary peak was above the threshold
    double lastCentre = 0.0;      // and lay here, samples
    // A still touch's fits keep one width (see HeldSigma): its frames at
    // rest, up to kHoldWidthFrames, where it came to rest and the width it
    // keeps.
    int stillFrames = 0;
    double stillCentre = 0.0;                  // samples
    double stillSigma = 0.0;                   // standard deviation, samples
    PulseWidthMap widths;                      // learned standard deviations
    int learnedCount = 0;                      // samples of the line learned on; 0 before the first
    const PulseWidthMap* otherLine = nullptr;  // the other line's, the prior of an unlearned line
    const PeakRefiner* otherRefiner = nullptr;  // see SetOtherRefiner
    // The last Refine took two touches on this line (dual-touch path): two
    // peaks above the threshold, or one pulse split in two.
    bool showedTwo = false;
    // Either line took two touches in its latest frame (set by Refine).
    bool pairNearby = false;
    // Split tests of the line's touch (above the threshold in every frame
    // since it began) that showed a pulse of about the learned width, up to
    // the number that lets its width be weighed.
    int narrowFrames = 0;
    // The width a touch (of this frame's peak, at centre, samples) is fitted
    // with: sigma (the width learned there), or, once it has rested for
    // kHoldWidthFrames frames, the width of that frame for as long as it
    // stays put.
    double HeldSigma(bool touch, double centre, double sigma);
    PulseFit::Result result;                // the last fit
    const bool* repaired = nullptr;         // see SetRepairedSamples
    const std::uint8_t* suspect = nullptr;  // see SetSuspectSamples
    float patched[kMaxLineSamples] = {};    // a window with its repaired samples' fitted values
};
