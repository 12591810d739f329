// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>

#include "DspHistorySensor.h"
#include "DspPeak.h"

// Baseline hold under a touch, for one sensor line.
//
// The baseline is the lowest of a pixel's last 30 period means, so a finger
// held still for about a minute becomes the baseline and vanishes. Here a
// pixel under a touch stores no period mean while it is held: its baseline
// stays the one from before the touch.
//
// Per pixel:
//   free --(every frame of a period under a touch whose peak stayed within
//           kStillSamples, mean >= kMinLevel above baseline)--> held
//   held --(reading falls kReleaseFrames frames in a row below the held
//           mean by max(kMinDrop, half the touch's level))--> settling
//   held --(maxPolls periods held)--> free (learns again: a stuck object is
//           eventually background)
//   settling: the baseline restarts at the reading and follows it down for
//           kSettleFrames frames while the finger leaves, then free; watched
//           when it settled kWatchCounts or more above the baseline the hold
//           kept.
//   watched --(reading falls kReleaseFrames frames in a row below halfway
//           back to the kept baseline)--> settling again
//   watched --(a period mean that low, held again, or kWatchPolls periods)
//           --> free
// The restart on release matters after long holds: the background under the
// finger has drifted meanwhile, and the old baseline would leave a phantom.
// A reading can also fall while a touch still covers the pixel (a palm that
// lay on a finger lifts, the finger stays): the restart then takes in what is
// left of the touch, and once that lifts too the pixel reads below zero until
// period means replace the restart's (two polls or more). The watch tells the
// two apart by what follows: drift stays, a touch leaves.
//
// While held, the baseline follows the background's drift: a finger held
// still keeps its height, so the change of the pixel's period mean since the
// hold's second period is taken as drift, at most kFollowCountsPerMinute
// (three times the drift a sensor shows as it warms). Faster changes (a
// finger pressing harder, rolling, leaving) pass; a slow one is learnt at that
// rate. The drift of each sample is its own, so no other sample can stand in
// for it; without the follower a ten-minute hold ends with its bump reshaped
// by up to 20 counts per sample, the reported place a few millimetres off and
// a bump left behind at the lift.
class DspHistoryTouchHold {
  public:
    static constexpr int kMaxPixels = 128;
    static constexpr int kRadius = 4;         // samples either side of a touch's peak
    static constexpr int kMinLevel = 4;       // counts above the baseline worth holding
    static constexpr int kMinDrop = 3;        // counts, three times the sensor noise
    static constexpr int kReleaseFrames = 3;  // a fall must last, noise does not
    static constexpr int kSettleFrames = 10;  // a lift ramp takes a few frames
    // A restart this many counts above the kept baseline is watched: twice
    // kMinDrop, more than the settle's lowest reading leaves by noise.
    static constexpr int kWatchCounts = 2 * kMinDrop;
    // Polls a restart is watched at most: the ring keeps its means as long.
    static constexpr int kWatchPolls = DspHistorySensor::kRingCapacity;
    // Samples a held touch's peak may wander in a period (noise moves it by
    // a sample or so; a drag at 20 mm/s moves it 3.6 samples on line B).
    static constexpr int kStillSamples = 2;
    static constexpr int kFollowCountsPerMinute = 6;
    // ... per slow poll of DspHistoryOptions::kPollS (2 s), in 1/256 counts.
    static constexpr int kFollowStepQ8 = kFollowCountsPerMinute * 256 * 2 / 60;

    // Per frame, after the pixels took their readings: marks the pixels near
    // primary and secondary (the line's peaks of the previous frame) when a
    // peak is above touchLevel, and releases held pixels whose reading fell,
    // rewriting lineValues[i] of each pixel whose baseline it moved. While
    // inBurst (the burst guard holds the line) no held pixel is released.
    void Mark(DspHistorySensor* pixels, int n, const DspPeak& primary, const DspPeak& secondary,
              float touchLevel, int* lineValues, bool inBurst = false);
    // At the slow poll, instead of DspHistorySensor::Update(): closes the
    // period of each pixel in use, storing no mean for a held one.
    void Update(DspHistorySensor* pixels, int n, int maxPolls);
    // Forgets every hold (after a clear of the line).
    void Reset();

    // Inspection.
    int GetHeldPolls(int i) const { return heldPolls[i]; }
    // Counts the baseline of pixel i has followed since its hold began.
    int GetFollowedCounts(int i) const { return followApplied[i]; }
    bool IsSettling(int i) const { return settleFrames[i] > 0; }
    bool IsWatched(int i) const { return watchPolls[i] > 0; }

  private:
    // The pixels near a peak above touchLevel into first..last; left as
    // they are for a peak that is not a touch.
    static void Around(const DspPeak& peak, int n, float touchLevel, int* first, int* last);
    // Follows a touch's peak at peakIndex over the period (see tracks).
    void Track(int peakIndex);
    // Whether pixel i lies within kRadius of a track that stayed within
    // kStillSamples all period.
    bool UnderStillTouch(int i) const;
    // True when it moved the pixel's baseline.
    bool FollowRelease(DspHistorySensor& pixel, int i, bool inBurst);
    // FollowRelease of the pixels activeFirst..last when none is settling
    // and no burst is on (most frames), in a shorter loop.
    void FollowFalls(DspHistorySensor* pixels, int last, int* lineValues);
    // Ends the hold of a pixel whose reading fell: the baseline restarts
    // at the reading and settles.
    void Release(DspHistorySensor& pixel, int i);
    // The baseline restarts at the reading and settles.
    void Restart(DspHistorySensor& pixel, int i);
    // At the end of a pixel's settle: watches a restart well above the
    // baseline the hold kept.
    void EndSettle(const DspHistorySensor& pixel, int i);
    // A watched pixel's frame: true when its reading fell back and the
    // baseline restarted again.
    bool FollowWatch(DspHistorySensor& pixel, int i);
    void EndWatch(int i);
    void Close(DspHistorySensor* pixels, int n, int maxPolls);
    // At a held period's close: moves the baseline towards the pixel's drift.
    void FollowDrift(DspHistorySensor& pixel, int i);

    int touchedFrames[kMaxPixels] = {};  // frames of this period under a touch
    // The touches' peaks this period, each followed from frame to frame as
    // a track: the lowest and highest index it took and the last.
    static constexpr int kTracks = 4;
    int tracks = 0;
    int trackLow[kTracks] = {};
    int trackHigh[kTracks] = {};
    int trackLast[kTracks] = {};
    int heldPolls[kMaxPixels] = {};  // periods held in a row
    int holdLevel[kMaxPixels] = {};  // counts above the baseline when the hold began
    // A held pixel's running value below this is falling: the mean of the
    // last held period less max(kMinDrop, holdLevel / 2).
    std::int64_t releaseBelow[kMaxPixels] = {};
    int fallFrames[kMaxPixels] = {};
    int settleFrames[kMaxPixels] = {};
    int keptBaseline[kMaxPixels] = {};  // the baseline the hold kept, at the release
    // A watched restart: the reading below which it fell back (raw
    // units), and the polls it has been watched (0: not watched).
    int watchBelow[kMaxPixels] = {};
    int watchPolls[kMaxPixels] = {};
    // Drift follower: the period mean the hold started from, the drift
    // followed so far (both 1/256 counts) and the whole counts of it the
    // pixel's means have been shifted by.
    std::int64_t followFromQ8[kMaxPixels] = {};
    std::int64_t followedQ8[kMaxPixels] = {};
    int followApplied[kMaxPixels] = {};
    int heldPixels = 0;      // pixels with heldPolls above 0
    int settlingPixels = 0;  // pixels with settleFrames above 0
    int watchedPixels = 0;   // pixels with watchPolls above 0
    int activeFirst = 0;     // span of the held, settling and watched pixels
    int activeLast = -1;
};
