// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include <gtest/gtest.h>

#include "DspPeak.h"
#include "DspPeak1D.h"
#include "DspPeak2D.h"
#include "PointerAB.h"
#include "PointerXY.h"

namespace {

// Index 3 and value 7 are fixed, so a test varies just the position and the state.
DspPeak1D peak1D(float pos, int state = 0) {
    DspPeak1D p;
    p.Init(3, pos, 7.0f, state);
    return p;
}

TEST(PeakRecords, ClearedValues) {
    DspPeak peak;
    peak.Set(4, 0.3f, 9.0f);
    peak.Clear();
    EXPECT_EQ(peak.index, -1);
    EXPECT_EQ(peak.pos, 0.5f);
    EXPECT_EQ(peak.value, 0.0f);

    // Clears to position 0, where DspPeak above goes back to 0.5. Each field starts away from its
    // cleared value, so one that Clear missed would show.
    DspPeak1D one = peak1D(0.3f, 2);
    one.Clear();
    EXPECT_EQ(one.GetIndex(), -1);
    EXPECT_EQ(one.GetPos(), 0.0f);
    EXPECT_EQ(one.GetValue(), 0.0f);
    EXPECT_EQ(one.GetState1D(), 0);

    const PointerXY xy;
    EXPECT_EQ(xy.state, 0);
    EXPECT_EQ(xy.reportState, 0);
    EXPECT_EQ(xy.x, 0.5f);
    EXPECT_EQ(xy.y, 0.5f);
    const PointerAB ab;
    EXPECT_EQ(ab.state, 0);
    EXPECT_EQ(ab.a, 0.5f);
    EXPECT_EQ(ab.b, 0.5f);
}

TEST(PeakRecords, CalcState2DIsTheWeakerStateLimitedToTwo) {
    struct Case {
        int a, b, expected;
    };
    // The smaller state is limited at both ends: 3 and 3 give 2, while -1 and -1 give 0.
    const Case cases[] = {{2, 5, 2}, {3, 3, 2}, {1, 9, 1}, {9, 1, 1}, {0, 2, 0}, {-1, -1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(DspPeak2D::CalcState2D(c.a, c.b), c.expected) << c.a << "," << c.b;
    }
    DspPeak2D pair(peak1D(0.1f, 0), peak1D(0.2f, 0));
    EXPECT_EQ(pair.GetState2D(), 0);
}

TEST(PeakRecords, InitFromFinderPeaksKeepsStateAndActive) {
    DspPeak2D pair;
    pair.Clear();
    pair.Copy(pair);  // any Copy makes it active
    pair.SetState2D(2);
    DspPeak a;
    a.Set(5, 0.25f, 3.0f);
    DspPeak b;
    b.Set(6, 0.75f, 4.0f);
    // The peaks taken over carry state 0, so a state worked out afresh from them would be 0;
    // reading 2 afterwards shows that Init left it alone.
    pair.Init(a, b);
    EXPECT_EQ(pair.GetState2D(), 2);
    EXPECT_TRUE(pair.GetActive());
    EXPECT_EQ(pair.GetPeakA().GetPos(), 0.25f);
    EXPECT_EQ(pair.GetPeakB().GetIndex(), 6);
    EXPECT_EQ(pair.GetPeakB().GetState1D(), 0);
}

TEST(PeakRecords, CopyActivatesAndClearDeactivates) {
    DspPeak2D source;
    source.Clear();
    ASSERT_FALSE(source.GetActive());
    DspPeak2D copy;
    // The source is inactive, so the active flag seen next comes from Copy itself and not from the
    // source.
    copy.Copy(source);
    EXPECT_TRUE(copy.GetActive());
    copy.Clear();
    EXPECT_FALSE(copy.GetActive());
}

TEST(PeakRecords, Distance) {
    DspPeak2D p(peak1D(0.2f), peak1D(0.1f));
    DspPeak2D q(peak1D(0.5f), peak1D(0.5f));
    EXPECT_EQ(p.Distance(p), 0.0f);
    // The positions differ by 0.3 and 0.4, so the straight-line distance is 0.5; a sum would give
    // 0.7 and the larger difference 0.4.
    EXPECT_FLOAT_EQ(p.Distance(q), 0.5f);
}

TEST(PeakRecords, PoolStartsZeroAndWrapsAfterOneHundred) {
    // The pool and its position are static, so this holds only while nothing earlier in the same
    // process has called getNext.
    EXPECT_EQ(DspPeak2D::rp, 0);
    EXPECT_EQ(DspPeak2D::peeks[0].GetPeakA().GetIndex(), 0);
    EXPECT_EQ(DspPeak2D::peeks[99].GetActive(), false);
    DspPeak2D* first = &DspPeak2D::getNext();
    EXPECT_EQ(first, &DspPeak2D::peeks[0]);
    // Entry 0 is already taken; these 99 calls use up entries 1 to 99, so the next call wraps.
    for (int i = 1; i < 100; ++i) DspPeak2D::getNext();
    EXPECT_EQ(&DspPeak2D::getNext(), first);
}

TEST(PeakRecords, PointerXYFromPointerAB) {
    PointerAB ab;
    ab.init(2, 0.3f, 0.7f);
    PointerXY xy;
    xy.Copy(ab);
    EXPECT_EQ(xy.state, 2);
    EXPECT_EQ(xy.reportState, 2);
    EXPECT_EQ(xy.x, 0.3f);
    EXPECT_EQ(xy.y, 0.7f);
}

}  // namespace
