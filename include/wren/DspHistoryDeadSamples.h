// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>

// Dead-sample repair for one sensor line.
//
// Two faults are recognised:
//  - stuck: the raw reading has not changed for kStillFrames frames while a
//    neighbour's has (a live sample's reading moves with the sensor's noise);
//  - dead: the sample does not rise with its neighbours. While one
//    neighbour stands at least kTouchCounts above its baseline and the other
//    at least kFlankCounts, a live sample lies between them; one that reads
//    below kDeadRatio of their mean, kBelowCounts below the lower of them
//    and kTouchCounts below their mean for kDeadFrames touched frames in a
//    row is dead, until it reads above kLiveRatio of their mean for
//    kDeadFrames touched frames. In the valley between two fingers (a
//    neighbour's outer sample kFlankCounts above it) the mean says little:
//    the sample is judged as below, against the sum of the flanks that the
//    pairs rising away from it extrapolate (and kTouchCounts under it). Beside a
//    narrow finger (the far neighbour below kFlankCounts, the near one twice
//    kTouchCounts or more) the far neighbour is in the noise: the sample is
//    judged against the flank the pulse's log-parabola extrapolates from
//    the two samples on the peak's side (dead: below kDeadRatio of it,
//    kFlankCounts under it and below the far neighbour; live again above
//    kLiveRatio of it).
// Where the lower neighbour is in the noise (below kFlankCounts), a frame in
// which the sample reads far below what the rule expects but not below that
// neighbour is neither evidence nor doubt: a dead sample reads the noise as
// the neighbour does, above it about half the time.
// The counts above are those of a quiet line. The line's noise is measured
// (the frame-to-frame change of its untouched readings); where it exceeds
// kQuietNoise the counts grow with it, and the touched frames a verdict of
// dead needs with its square (evidence against the noise adds up over
// frames, see Doubt), so that a live flank in the noise is not taken for
// dead.
// The value of a faulty sample is replaced by an interpolation of the live
// samples around it. A touch's bump is close to a Gaussian, whose logarithm
// is a parabola: its second difference c = ln v[i-1] + ln v[i+1] - 2 ln v[i]
// is the same at every sample (-1 / sigma^2). c is learnt from three live
// samples at the top of healthy bumps, the least noisy triple there (a mean
// of the first kSettledSteps, then an exponential one over kCurvatureFrames frames, stepped
// every kLearnEvery frames) on both
// lines together, since the pulse's width is the sensor's and a line whose
// only finger sits on its dead sample has no healthy top. A faulty sample
// with live neighbours clearly above the noise becomes the inverse-variance
// mean (in the log) of exp((ln v[i-1] + ln v[i+1] - c) / 2) and the
// one-sided exp(2 ln v[i-1] - ln v[i-2] + c) and its mirror: the dead sample
// under a finger gets the finger's height back from both sides, the one
// beside a narrow finger (whose far neighbour is in the noise) its flank
// from the peak's side, and the peak stays where it was.
// Elsewhere the four-point (cubic) midpoint rule
// (-v[i-2] + 4 v[i-1] + 4 v[i+1] - v[i+2]) / 6 is used, and near the ends,
// or beside another faulty sample, the mean of the nearest live sample on
// each side. The value given is an exponential mean of the estimates over
// kRepairFrames frames, which holds the neighbours' noise down.
class DspHistoryDeadSamples {
  public:
    static constexpr int kMaxPixels = 128;
    static constexpr int kStillFrames = 50;  // half a second at 100 frames per second
    static constexpr int kTouchCounts = 8;   // eight times the sensor's noise
    static constexpr int kFlankCounts = 4;
    static constexpr int kBelowCounts = 2;
    static constexpr float kDeadRatio = 0.25f;
    static constexpr float kLiveRatio = 0.7f;
    static constexpr int kDeadFrames = 3;
    static constexpr int kDoubtFrames = kDeadFrames - 1;
    // Noise (standard deviation, counts) up to which the counts above hold;
    // a quiet line's readings, rounded to counts, measure about 1.05.
    static constexpr float kQuietNoise = 1.33f;
    static constexpr float kNoiseFrames = 64.0f;  // frames of the noise's mean
    static constexpr int kLargestChange = 32;     // counts of one change counted at most
    static constexpr int kMostDeadFrames = 50;    // of a verdict of dead, at any noise
    // Values (line units) above which the logarithm is used: the curvature
    // is learnt above twice kLogFloor, the pair rule needs kPairFloor (a
    // narrow finger's far neighbour is that low, and its noise then matters
    // less than the lost height).
    static constexpr float kLogFloor = 3.0f;
    static constexpr float kPairFloor = 1.0f;
    // Curvature of a narrow pulse (FWHM below 1.9 samples), whose far
    // neighbour of a flank is in the noise.
    static constexpr float kNarrowCurvature = -1.5f;
    static constexpr float kStartCurvature = -0.616f;  // a pulse 3 samples wide
    static constexpr double kMinCurvature = -4.0;      // 1.2 samples wide
    static constexpr double kMaxCurvature = -0.05;     // 10 samples wide
    static constexpr float kCurvatureFrames = 32.0f;
    static constexpr int kLearnEvery = 4;  // frames per step of the curvature
    // Steps of the curvature's plain mean; after half of them it is close
    // enough to the pulse's for the narrow-pulse verdicts.
    static constexpr int kSettledSteps = static_cast<int>(kCurvatureFrames) / kLearnEvery;
    static constexpr int kTrustedSteps = kSettledSteps / 2;
    static constexpr float kRepairFrames = 4.0f;  // mean of the repaired value
    // Variance of the learnt curvature, as it enters the interpolation's
    // weights (its spread over healthy tops at 1 count of noise).
    static constexpr double kCurvatureVariance = 0.01;
    // Largest variance of a curvature taken from three samples (a spread
    // of 1 in the log, which the mean over frames brings down): a narrow
    // pulse's outer samples are a few counts, and a tighter limit would
    // take only those the noise raised, and learn the pulse too wide.
    static constexpr double kLearnVariance = 1.0;
    // Frames a sample stays suspect after the last frame in which a verdict
    // of dead was pending on it (see GetSuspect): the evidence for a verdict
    // comes with gaps of a few frames, which the noise gives it (Doubt).
    static constexpr std::uint8_t kSuspectFrames = 16;

    // Per frame: follows each sample's raw reading (samples[i] & 255) and its
    // value above the baseline (lineValues[i], counts), i < n. While inBurst
    // (the burst guard held the last frame) no sample is judged: the
    // interference lifts some samples to a touch's counts and drops their
    // neighbours far below, which reads as a dead sample beside a touch,
    // and a verdict taken on an idle line is never undone (no touch comes to
    // judge it live again), so its repair stands as a bump.
    void Track(const int* samples, const int* lineValues, int n, bool inBurst = false);
    // Learns the line's curvature from values (n line values), then
    // replaces the value of each faulty sample.
    void Repair(float* values, int n);
    // Forgets everything seen so far.
    void Reset();

    // Track's first pass over the line, one frame: readings[i] follows
    // samples[i] & 255 and frames[i] counts the frames without a change of
    // it up to kStillFrames (0 on a change). For the noise, the changes'
    // magnitudes (each at most kLargestChange) of the samples whose
    // lineValues[i] lies strictly within +-touch are summed. TrackStillness
    // takes several samples a step where the machine can; the plain form is
    // what it must give.
    static constexpr int kHighestLimit = 32767;
    struct StillnessPass {
        int still = 0;    // samples at kStillFrames
        int highest = 0;  // largest lineValues[i], 0 or more, at most kHighestLimit
        int changes = 0;  // sum of the quiet samples' change magnitudes, counts
        int counted = 0;  // quiet samples
    };
    static StillnessPass TrackStillness(const int* samples, const int* lineValues,
                                        std::int16_t* readings, std::int16_t* frames, int n,
                                        int touch);
    static StillnessPass TrackStillnessPlain(const int* samples, const int* lineValues,
                                             std::int16_t* readings, std::int16_t* frames, int n,
                                             int touch);

    // The verdicts' screen while nothing is dead and no evidence is held:
    // lists in found, in ascending order, each i in first..last (1 <= first,
    // last <= n - 2 of the line) whose value lies at or below both of its
    // neighbours' while one of them is at touch or more; returns how many.
    // Four samples a step where the machine can; LowBesideTouchPlain is what
    // it must give.
    static int LowBesideTouch(const int* lineValues, int first, int last, int touch, int* found);
    static int LowBesideTouchPlain(const int* lineValues, int first, int last, int touch,
                                   int* found);

    // Whether any of values[first..last] is not 0 (first <= last): the
    // evidence held on a span. Four a step where the machine can;
    // AnyNonZeroPlain is what it must give.
    static bool AnyNonZero(const int* values, int first, int last);
    static bool AnyNonZeroPlain(const int* values, int first, int last);

    bool IsFaulty(int i, int n) const;
    bool IsStuck(int i, int n) const;
    bool IsDead(int i) const { return dead[i]; }
    // Flags of the samples whose values the last Repair replaced (kMaxPixels).
    const bool* GetRepaired() const { return repairedBefore; }
    // Per sample (kMaxPixels), nonzero while its reading may be a dead
    // sample's not yet repaired: within the last kSuspectFrames frames a
    // verdict of dead was pending on it (it held half the evidence a verdict
    // needs, or, before the curvature is trusted, it read the noise beside a
    // pulse that would otherwise be narrower than any). A fit should not
    // learn the pulse's width from it.
    const std::uint8_t* GetSuspect() const { return suspectFrames; }
    bool AnySuspect() const { return suspectSamples > 0; }
    // The line's measured noise, standard deviation in counts (0 before two frames).
    float GetNoiseCounts() const { return noiseCounts; }
    static float GetLogCurvature() { return logCurvature; }

  private:
    bool Moved(int i) const { return stillFrames[i] < kStillFrames; }
    bool Live(int i, int n) const { return !IsFaulty(i, n); }
    // True when it changed the sample's verdict.
    bool JudgeResponse(const int* lineValues, int n, int i);
    float Interpolate(const float* values, int n, int i) const;
    // What a live sample i reads on the pulse extrapolated from its two
    // neighbours on one side (side -1 or 1), in lineValues' counts; 0 when
    // they are not both live and above 0.
    float FlankFromPeakSide(const int* lineValues, int n, int i, int side) const;
    // Whether sample k exists, is live and lies above kPairFloor (its log
    // can serve an interpolation).
    bool Usable(const float* values, int n, int k) const;
    void LearnCurvature(const float* values, int n);
    // A frame that does not bear a verdict out takes back kDoubtFrames of
    // its evidence: on a quiet line (kDeadFrames in a row) that is all of
    // it; at a higher noise a verdict needs more than two frames in three
    // for it over many frames, which a dead sample gives and the noise on a
    // live one does not.
    void Doubt(int i) { evidence[i] = evidence[i] > kDoubtFrames ? evidence[i] - kDoubtFrames : 0; }
    void Suspect(int i) {
        suspectSamples += suspectFrames[i] == 0 ? 1 : 0;
        suspectFrames[i] = kSuspectFrames;
    }
    // Sample i, at or below its neighbours beside a narrow finger (whose
    // peak lies at side, -1 or 1) while the curvature is not yet trusted:
    // suspect when the pulse would be narrower than any.
    void SuspectUntrusted(const int* lineValues, int n, int i, int side);
    // Counts the suspects' frames down, one frame.
    void AgeSuspects(int n);
    // Follows the line's noise from one frame's changes of counted untouched
    // readings (their magnitudes, summed) and sets the verdicts' counts and frames.
    void LearnNoise(int changes, int counted);

    std::int16_t lastReading[kMaxPixels] = {};  // -1 before the first frame
    std::int16_t stillFrames[kMaxPixels] = {};  // frames without a change, up to kStillFrames
    int evidence[kMaxPixels] = {};  // touched frames in a row against the current verdict
    bool dead[kMaxPixels] = {};
    float repaired[kMaxPixels] = {};  // last value given to a faulty sample
    bool repairedBefore[kMaxPixels] = {};
    std::uint8_t suspectFrames[kMaxPixels] = {};  // see GetSuspect
    int suspectSamples = 0;                       // nonzero suspectFrames
    bool primed = false;                          // lastReading holds a frame
    int framesToLearn = 0;                        // until the curvature next learns
    // Samples still in the last frame (at most stuck: a still one may have
    // moving neighbours), and samples dead.
    int stillSamples = 0;
    int deadCount = 0;
    bool anyRepaired = false;  // some repairedBefore may be set
    float meanChange = 0.0f;   // mean |frame-to-frame change| of an untouched reading, counts
    int noiseFrames = 0;       // frames in meanChange, up to kNoiseFrames
    float noiseCounts = 0.0f;  // the line's noise, standard deviation, counts
    // The verdicts' counts and frames at the line's noise (see above).
    int touchCounts = kTouchCounts;
    int flankCounts = kFlankCounts;
    int belowCounts = kBelowCounts;
    int deadFrames = kDeadFrames;
    float countsScale = 1.0f;  // the noise's scale of the counts above
    // Shared by both lines (see above); kept over resets: it describes the
    // sensor, not the line's state.
    static float logCurvature;
    static int curvatureSteps;  // learning steps taken, up to kSettledSteps
};
