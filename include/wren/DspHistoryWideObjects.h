// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>

// Wide-object rejection on one sensor line: palms and sleeves are not touches.
//
// One frame cannot always tell them apart. A finger's bump is a pulse a few
// samples wide; a palm lies flat over many samples, with a plateau on top.
// Two fingers side by side, as far apart as the pulse is wide, add up to a
// bump just as wide, with a dip of a few percent between their tops, which
// the noise of one frame hides. What does tell them apart is how an object
// arrives: a palm lands wide, while two close fingers land one after the
// other (the second beside a finger that is already there) or, landing
// together, keep the dip and the soft edges of two pulses over the frames.
//
// So each bump (the samples around its top at half its height or more) is
// measured each frame, its width at half height and the share of that width
// its flat top takes (the samples at 90 % of the top or more, without a dip
// between), and followed from frame to frame by its span:
//  - a bump that continues an object judged a palm is a palm;
//  - one that continues a finger (or fingers) stays a finger;
//  - a new bump waits for its verdict over kDecisionFrames frames in which
//    its top is at least decideHeight: a palm when its mean flat share
//    (0 in frames narrower than the limit) reaches kFlatShare, else a
//    finger. While it waits, it is held off (removed) in every frame in
//    which it is as wide as the limit with square shoulders, so a palm is
//    not reported while it lands, and a finger is not delayed.
// A palm is set to 0 from its top down to where its flanks stop falling, so
// that neither its top nor its edges look like a finger, while a finger
// beside it (past the valley between them) stays.
//
// Linked to the other line's stage (SetOtherLine), each line also reads what
// the other showed in its latest frame, since a palm is wide on both lines:
//  - a new wide bump is not a palm when the other line showed only narrow
//    bumps (none wide, none cut by its ends) in most of its frames, and is
//    no longer held off once it did so twice in a row: two fingers landing
//    together side by side are wide on one line only;
//  - a bump cut by the line's end that shows too little of itself to be
//    called wide on its own (a palm over the screen's edge or corner) is
//    wide when flat and the other line shows a wide object;
//  - two fingers landing together diagonally are wide on both lines, but
//    each line shows two tops with a dip between them, where a palm's top
//    is flat or rounded: a new wide bump whose top curves up at its middle
//    (a least-squares parabola over the middle of the bump, in each frame)
//    on both lines, by a t statistic over the frames of the verdict, is no
//    palm; while that evidence is neither clear nor absent the verdict
//    waits, held off, for up to kMaxDecisionFrames frames (a sequential
//    test). Two fingers close enough to leave no valley between them are
//    at most twice the width limit wide; a wider bump is a palm.
class DspHistoryWideObjects {
  public:
    static constexpr int kMaxObjects = 16;      // followed per line; more are judged frame by frame
    static constexpr int kDecisionFrames = 8;   // frames of a new bump's verdict
    static constexpr float kFlatShare = 0.58f;  // mean flat share of a palm
    static constexpr float kFlatLevel =
        0.9f;  // of the top: the flat top's samples (kFlatGapSamples below may bridge)
    // Samples below kFlatLevel in a row that do not end a flat top when one
    // at the level follows: at 2 counts of noise (5 % of a palm's top a
    // sample, and the top, the mean of its two highest samples, biased up)
    // two in a row are common on a palm 12 samples wide.
    static constexpr int kFlatGapSamples = 2;
    // A waiting bump is held off in a frame in which it is wide and its
    // shoulder (the samples at kShoulderLevel of the top or more) spans this
    // share of its width or more: a palm's does even while it lands, low and
    // noisy; a finger's (0.64 of its width for a Gaussian) rarely does.
    static constexpr float kShoulderLevel = 0.75f;
    static constexpr float kHoldShoulderShare = 0.72f;
    // A bump cut by the line's end is wide when it shows this share of the
    // width limit and is flat over kCutFlatShare of it (a finger near the
    // end shows its rounded top).
    static constexpr float kCutWidthShare = 0.8f;
    static constexpr float kCutFlatShare = 0.7f;
    // A valley below this share of the tops on both sides parts two bumps
    // (two fingers as far apart as they are wide dip by about 6 %).
    static constexpr float kValleyShare = 0.8f;
    // A bump's span may move this many samples between frames and still be
    // the same object (a finger moves at most about one sample per frame).
    static constexpr int kFollowSamples = 1;
    // A bump cut by the line's end that shows this share of the width
    // limit, flat over kSliverFlatShare of it, is wide while the other line
    // shows a wide object (half a 30 mm palm shows 0.64 of it, flat over
    // 0.68 or more; a finger near the end mostly less than 0.6, and 0.66 at
    // most, so that its mean over the frames of the verdict stays short).
    static constexpr float kSliverWidthShare = 0.55f;
    static constexpr float kSliverFlatShare = 0.6f;
    // Frames in a row in which the other line showed only narrow bumps that
    // end a new bump's hold-off.
    static constexpr int kReleaseFrames = 3;
    // Two tops: the parabola is fitted to the samples within this share of
    // the width from the bump's middle (1.5 samples at least); the sum of
    // both lines' t statistics of its curvature (over the frames of the
    // verdict, with their own spread) that tells two fingers, and the sum
    // under which a flat bump is a palm at once. Noise-free, two fingers of
    // FWHM 3 or 4 as far apart as they are wide give 2 to 6.5 standard
    // errors a line at 1 count over 8 frames, whatever the sampling phase;
    // the flat top of a palm 0.
    static constexpr float kTopRadiusShare = 0.3f;
    static constexpr float kTwoTopsT = 6.0f;
    static constexpr float kFlatTopT = 2.0f;
    static constexpr int kMaxDecisionFrames = 24;
    // The least curvature of two tops, of the top per sample squared (two
    // fingers as far apart as they are wide: 0.007 to 0.1 with the phase and
    // FWHM 2.5 to 4.5), tested for: a flat top that curves a little is no
    // pair however little noise there is.
    static constexpr float kTwoTopsCurvature = 0.003f;

    // Removes every palm from the n values of this frame (line units).
    // minWidthSamples: the smallest width at half height a palm has (<= 0
    // does nothing); bumps whose top is not above minHeight are left alone
    // and not followed; decideHeight: the top a frame needs to count towards
    // a verdict.
    void Remove(float* values, int n, float minWidthSamples, float minHeight, float decideHeight);
    // Forgets every object.
    void Reset();
    // The other line's stage, whose latest frame Remove reads (nullptr: none,
    // each bump is judged on this line alone). Not owned; must outlive this.
    void SetOtherLine(const DspHistoryWideObjects* other) { otherLine = other; }

    // What one bump of the line measured in one frame.
    struct Shape {
        int first = 0;              // first sample at half height or more
        int last = 0;               // last sample at half height or more
        float widthSamples = 0;     // at half height, between the interpolated crossings
        float flatSamples = 0;      // of the flat top, between the interpolated crossings
        float shoulderSamples = 0;  // at kShoulderLevel of the top or more, likewise
        float top = 0;              // mean of the two highest samples (line units)
        bool cut = false;           // reaches the line's first or last sample
        float leftSamples = 0;      // crossing of half height on the left
        float curvature = 0;        // of the top's parabola, of the top per sample squared
    };
    // The curvature (second coefficient) of the least-squares parabola
    // through values[from..to] against (index - centre); 0 for fewer than 3.
    static float TopCurvature(const float* values, int from, int to, float centre);
    // Measures the bump whose top is values[peak], within samples
    // from..to (0 <= from <= peak <= to < the line's length); its flat top
    // and shoulder only when it is topFromSamples wide or more (else 0).
    static Shape Measure(const float* values, int from, int to, int peak,
                         float topFromSamples = 0.0f);
    // The first k from i on (i >= 0) with values[k] > level, or n when
    // none is: where Remove's next bump starts rising. Four samples a step
    // where the machine can; NextAbovePlain is what it must give.
    static int NextAbove(const float* values, int i, int n, float level);
    static int NextAbovePlain(const float* values, int i, int n, float level);

    // Inspection: objects followed after the last frame, and how many of
    // them are palms.
    int GetObjectCount() const { return count; }
    int GetPalmCount() const;
    // What the last frame showed, in bumps whose top was at decideHeight or
    // more: a wide one (or a palm), a cut one held off on its shoulders
    // alone, another one cut by the line's end, a narrow one.
    bool ShowedWide() const { return showedWide; }
    bool ShowedHeld() const { return showedHeld; }
    bool ShowedCut() const { return showedCut; }
    bool ShowedNarrow() const { return showedNarrow; }
    bool ShowedNothing() const { return !showedWide && !showedHeld && !showedCut && !showedNarrow; }

  private:
    enum class Verdict : std::uint8_t { Waiting, Finger, Palm };
    struct Object {
        int first = 0;
        int last = 0;
        Verdict verdict = Verdict::Waiting;
        int frames = 0;          // decision frames seen while waiting
        float flatShareSum = 0;  // over those frames
        int narrowElsewhere =
            0;              // of those frames, in which the other line showed only narrow bumps
        int narrowRun = 0;  // frames in a row it has (ends the hold-off at kReleaseFrames)
        // Of the frames in which it was wide and not cut: the curvature of
        // its top, summed and squared.
        int topFrames = 0;
        float curvatureSum = 0;
        float curvatureSquares = 0;
    };
    // The t statistic of an object's top curvature (0 under 3 frames).
    static float TopCurvatureT(const Object& object);
    // Keeps what a bump judged a finger showed of two tops (t > 0).
    void KeepFingersTwoTops(float t);
    // The verdict once a waiting object has its frames.
    Verdict Decide(const Object& object, const Shape& shape, float minWidthSamples);

    // What the objects of the last frame that a bump's span meets were.
    struct Followed {
        bool palm = false;
        bool finger = false;
        const Object* waiting = nullptr;  // the first still waiting
    };
    Followed Follow(const Shape& shape) const;
    // The verdict for a bump of this frame, from the objects it follows,
    // recorded for the next frame. True to remove it.
    bool Judge(const Shape& shape, const Followed& followed, float minWidthSamples,
               float decideHeight);
    // Measure in two steps: the span at half height and the top, then the
    // widths (the flat top and shoulder from topFromSamples on).
    static Shape MeasureSpan(const float* values, int from, int to, int peak);
    static void MeasureWidths(const float* values, int from, int to, int peak, float topFromSamples,
                              Shape* shape);
    // Samples from index from, in direction (-1 or 1), to the next one at
    // flat or more, bridging at most kFlatGapSamples below it and not past
    // bound; 0 when there is none.
    static int FlatStep(const float* values, int from, int direction, int bound, float flat);
    // First index of the flank left of first (values falling away from it).
    static int FlankStart(const float* values, int first, float tolerance);
    static int FlankEnd(const float* values, int n, int last, float tolerance);

    // The other line showed only narrow bumps in its latest frame.
    bool OnlyNarrowElsewhere() const;

    // Two buffers that trade places each frame: the last frame's objects
    // and this frame's, while it is judged (no copy from one to the other).
    Object buffers[2][kMaxObjects];
    int lastBuffer = 0;  // index of the last frame's buffer
    const Object* Objects() const { return buffers[lastBuffer]; }
    Object* Next() { return buffers[lastBuffer ^ 1]; }
    int count = 0;      // in Objects()
    int nextCount = 0;  // in Next()
    const DspHistoryWideObjects* otherLine = nullptr;
    bool showedWide = false;  // in the frame being judged, then the last one
    bool showedHeld = false;
    bool showedCut = false;
    bool showedNarrow = false;
    // The largest TopCurvatureT of this frame's waiting bumps, or of two
    // fingers found so (kept for kMaxDecisionFrames frames while the line
    // shows any bump: the other line may still be judging its side of them,
    // and no later palm).
    float showedTwoTopsT = 0;
    float fingersTwoTopsT = 0;
    int fingersTwoTopsFrames = 0;  // frames it is still kept
};
