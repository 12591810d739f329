// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// The dual-touch merge's options end to end, the merged-coordinate hold
// (holdMergedCoordinate) and the tracked second peak (trackedPeakShare): the
// quality battery's separation jobs (two fingers held together at 40 down to
// 10 mm centre to centre, side by side, one above the other and on the
// diagonal) and its two-finger jobs (held, pinch, ghost, crossing,
// lift-first), with the quality profile, each option on and off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BatteryRows.h"

using namespace wren::sim;

namespace {

double rowOf(std::uint64_t seed, const char* group, const char* id,
             const std::vector<std::string>& sets, double pulseWidth = 3.0) {
    QualityConditions conditions;
    conditions.seed = seed;
    conditions.sensor.fingerWidth = pulseWidth;
    return wren_test::measuredRow(wren_test::batteryRows(conditions, "quality", sets, {group}, 5),
                                  id);
}

}  // namespace

// Measured edge to edge (wren quality --profile quality --seed N, seeds 1 to
// 4): 5, 7, 7, 4 mm with the hold; 6, 9, 10, 8 mm without, where a second
// finger landing on the diagonal, or one line losing the pair for a frame,
// drew the tracks to the pair's middle and then to the ghost pairing. Since
// the peak fit splits a pair shown as one top on its width, seeds 2 and 3
// give 2 and 2 mm with the hold, 4 and 3 mm without.
TEST(MergedCoordinateEndToEnd, FingersResolvedFrom16MmCentresInEveryDirection) {
    for (std::uint64_t seed : {2u, 3u}) {
        EXPECT_LE(rowOf(seed, "separation", "separation", {}), 4.0) << "seed " << seed;
        EXPECT_LE(rowOf(seed, "separation", "separation", {"holdMergedCoordinate=0"}), 6.0)
            << "seed " << seed;
    }
}

// Wide pulses on the diagonal: 16 mm apart the fingers are 2 samples apart
// on each line, 1.2 widths at FWHM 4, one top on both lines; split on the
// pulse's width against the learned one. Measured at seeds 1 to 6: 4, 3, 4,
// 3, 4, 5 mm (FWHM 3.5) and 6, 6, 4, 7, 6, 4 mm (FWHM 4); 8 to 12 mm before.
// 8 mm is 16 mm centres resolved, the target. Seeds 7 to 12 at FWHM 4 gave
// 6, 4, 9, 11, 5 and 7 mm; the widest (and seed 4's 7 mm) were a pair held
// in the ghost reading: the second finger's rise drew the lone track towards
// it (seeds 10, 12), or a held pair's noisy gap read as fingers crossing
// (seeds 4, 9). Now, seeds 1 to 12:
// 4, 3, 3, 3, 4, 3, 4, 3, 3, 4, 3, 6 mm (FWHM 3.5) and 5, 5, 4, 4, 5, 4, 6,
// 4, 5, 5, 5, 6 mm (FWHM 4); held to one step under the target.
TEST(MergedCoordinateEndToEnd, WideDiagonalPairsResolvedFrom16MmCentres) {
    for (double width : {3.5, 4.0})
        for (std::uint64_t seed = 1; seed <= 12; ++seed)
            EXPECT_LE(rowOf(seed, "separation", "separation", {}, width), 7.0)
                << "seed " << seed << " width " << width;
}

// Fingers crossing on line A are one bump there for a few frames; when the
// bump is read as one finger to its end, both reports sit at its middle,
// half the fingers' gap from each, the last frames nearer the ghost. Split
// on its width the bump ends sooner, and sooner still while line B shows
// both fingers. Measured at seeds 2 and 5 (FWHM 3, 3.5, 4): 0 frames; 1, 3,
// 5 and 3, 3, 4 before. Each finger is now carried through the bump at the
// rate the gap closed: FWHM 4 seed 10 (a bump of 19 frames) gave 2 ghost
// frames at its end without the carry, 0 with it. FWHM 1.5 seed 11 (a frame
// of one peak with the fingers still 12 mm apart, once 9 ghost frames) must
// not be taken for the crossing and carried past each other: 0.
TEST(MergedCoordinateEndToEnd, CrossingFingersLeaveNoGhost) {
    struct Case {
        double width;
        std::uint64_t seed;
    };
    for (const Case& c : {Case{3.0, 2}, Case{3.0, 5}, Case{3.5, 2}, Case{3.5, 5}, Case{4.0, 2},
                          Case{4.0, 5}, Case{4.0, 10}, Case{1.5, 11}})
        EXPECT_EQ(rowOf(c.seed, "two-finger", "ghosts", {}, c.width), 0.0)
            << "seed " << c.seed << " width " << c.width;
}

// Fingers that cross on one line are not held apart there (the tracks'
// gap shrinking tells the crossing from a pair losing its second peak).
TEST(MergedCoordinateEndToEnd, NoGhostAdded) {
    for (std::uint64_t seed : {1u, 3u}) {
        EXPECT_EQ(rowOf(seed, "two-finger", "ghosts", {}), 0.0) << "seed " << seed;
        EXPECT_EQ(rowOf(seed, "two-finger", "ghosts", {"holdMergedCoordinate=0"}), 0.0);
    }
}

// Pulses 4 samples wide at half height: two fingers 16 to 28 mm apart push
// each other's filtered peaks down to about the threshold, and a frame that
// lost one read as one finger made of the two fingers' coordinates, whose
// tracks then took the ghost pairing (or, side by side, the second finger
// never became ready). Measured (seeds 1, 2 and 4): separation 9, 10 and 10
// mm edge to edge, pair accuracy 0.45, 0.47 and 0.56 mm with the option; 24,
// 28 and 24 mm, 19.98, 22.71 and 18.43 mm without. Since a lone track judges
// a newcomer by its recent places: 5, 5 and 4 mm, 0.44, 0.45 and 0.48 mm
// with it; 24, 24 and 20 mm, 19.96, 3.91 and 18.54 mm without (seed 2 far
// above the 1 mm limit still).
TEST(MergedCoordinateEndToEnd, WidePulsesKeepTheirPairWithTrackedPeaks) {
    for (std::uint64_t seed : {1u, 2u, 4u}) {
        EXPECT_LE(rowOf(seed, "separation", "separation", {}, 4.0), 11.0) << "seed " << seed;
        EXPECT_LE(rowOf(seed, "separation", "pair-accuracy", {}, 4.0), 0.85) << "seed " << seed;
        EXPECT_GE(rowOf(seed, "separation", "separation", {"trackedPeakShare=0"}, 4.0), 18.0)
            << "seed " << seed;
        EXPECT_GE(rowOf(seed, "separation", "pair-accuracy", {"trackedPeakShare=0"}, 4.0), 2.0)
            << "seed " << seed;
    }
}
