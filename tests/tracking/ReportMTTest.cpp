// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "ReportMT.h"

namespace {

using Record = std::array<std::uint8_t, ReportMT::kRecordSize>;

// The record as a host must see it: only status, x, y and contactId vary.
Record expectedRecord(int contactId, int status, int x, int y) {
    // Whole records are compared, so a stray write to one of the bytes not set below fails a test
    // as well.
    Record r = {1, 1, 0, 0, 0, 0, 0, 0, 0x90, 0x01, 20, 0, 20, 0, 1,
                0, 0, 0, 0, 0, 0, 0, 0, 0,    0,    0,  0, 0,  0, 0};
    // Writes the low byte first and keeps only the low 16 bits, so a negative value is stored in
    // two's complement: -3276 becomes 0xF334, written as 0x34, 0xF3.
    const auto put16 = [&r](int offset, int value) {
        const auto bits = static_cast<std::uint16_t>(value & 0xffff);
        r[offset] = static_cast<std::uint8_t>(bits & 0xff);
        r[offset + 1] = static_cast<std::uint8_t>(bits >> 8);
    };
    r[2] = static_cast<std::uint8_t>(status);
    put16(4, x);
    put16(6, y);
    put16(14, contactId);
    return r;
}

// Copies the bytes out, so the result can be compared as a whole and does not change with a later
// SetVal.
Record recordOf(const ReportMT& report) {
    Record r{};
    for (int i = 0; i < ReportMT::kRecordSize; ++i) r[i] = report.GetVal()[i];
    return r;
}

// state and reportState get the same value, so the two fields never disagree in these tests.
PointerXY point(int reportState, float x, float y) {
    PointerXY p;
    p.state = reportState;
    p.reportState = reportState;
    p.x = x;
    p.y = y;
    return p;
}

// The position is not zero on purpose: if a lifted contact's own coordinates were used, they would
// show up in the record as 16383.
PointerXY up() {
    return point(0, 0.5f, 0.5f);
}

// Reads a 16-bit little-endian field.
int field16(const ReportMT& report, int offset) {
    return report.GetVal()[offset] | (report.GetVal()[offset + 1] << 8);
}

}  // namespace

// Before the first SetVal the record already names contact 1, up, at position 0.
TEST(ReportMTTest, NewObjectHoldsTheInitialRecord) {
    ReportMT report;
    EXPECT_EQ(recordOf(report), expectedRecord(1, 0, 0, 0));
    EXPECT_EQ(field16(report, 8), 400);
    EXPECT_EQ(field16(report, 10), 20);
    EXPECT_EQ(field16(report, 12), 20);
}

TEST(ReportMTTest, PressWritesContactOneDownAtTheScaledPosition) {
    ReportMT report;
    PointerXY first = point(2, 0.5f, 0.25f);
    PointerXY second = up();
    report.SetVal(first, second);
    // 0.5 x 32767 = 16383.5 and 0.25 x 32767 = 8191.75, truncated.
    EXPECT_EQ(recordOf(report), expectedRecord(1, 3, 16383, 8191));
}

TEST(ReportMTTest, LiftIsReportedAtTheLastReportedPosition) {
    ReportMT report;
    PointerXY first = point(2, 0.5f, 0.25f);
    PointerXY second = up();
    report.SetVal(first, second);
    // The lift arrives with its own coordinates, 0.9, which would scale to 29490. They must be
    // ignored in favour of the position last reported while down.
    first = point(0, 0.9f, 0.9f);
    report.SetVal(first, second);
    EXPECT_EQ(recordOf(report), expectedRecord(1, 0, 16383, 8191));

    // Up and staying up: the record keeps the lift.
    report.SetVal(first, second);
    EXPECT_EQ(recordOf(report), expectedRecord(1, 0, 16383, 8191));

    // A new touch-down starts the machine again at the new position.
    first = point(2, 0.1f, 0.2f);
    report.SetVal(first, second);
    // Truncated, not rounded: 0.1 x 32767 = 3276.7 gives 3276, and 0.2 x 32767 = 6553.4 gives
    // 6553.
    EXPECT_EQ(recordOf(report), expectedRecord(1, 3, 3276, 6553));
}

TEST(ReportMTTest, MoveUpdatesThePositionThatALiftReports) {
    ReportMT report;
    PointerXY first = point(2, 0.5f, 0.25f);
    PointerXY second = up();
    report.SetVal(first, second);
    first = point(2, 0.75f, 1.0f);
    report.SetVal(first, second);
    EXPECT_EQ(recordOf(report), expectedRecord(1, 3, 24575, 32767));
    // State 1 is not a press, so this counts as a lift and its (0, 0) is ignored. The record keeps
    // the position of the move, not that of the first press.
    first = point(1, 0.0f, 0.0f);
    report.SetVal(first, second);
    EXPECT_EQ(recordOf(report), expectedRecord(1, 0, 24575, 32767));
}

// There is a single record for both contacts, and contact 2 is written after contact 1, so when
// both have something to report in one call only contact 2 remains to be read.
TEST(ReportMTTest, BothContactsDownInOneFrameEndWithContactTwo) {
    ReportMT report;
    PointerXY first = point(2, 0.5f, 0.25f);
    PointerXY second = point(2, 0.25f, 0.5f);
    report.SetVal(first, second);
    EXPECT_EQ(recordOf(report), expectedRecord(2, 3, 8191, 16383));

    // Contact 2 lifts while contact 1 moves: contact 2's lift is written last.
    first = point(2, 0.5f, 0.5f);
    second = up();
    report.SetVal(first, second);
    EXPECT_EQ(recordOf(report), expectedRecord(2, 0, 8191, 16383));

    // Contact 1 alone moving now owns the record again.
    report.SetVal(first, second);
    // Contact 2 was already up before this call, so it writes nothing and contact 1's record
    // stands.
    EXPECT_EQ(recordOf(report), expectedRecord(1, 3, 16383, 16383));
}

// Only 2 and 3 are presses. The case -1 guards against testing a single bit: -1 has the bit of
// value 2 set, yet must not count as down.
TEST(ReportMTTest, OnlyAPressCountsAsDown) {
    struct Case {
        int reportState;
        bool down;
    };
    const Case cases[] = {{0, false}, {1, false}, {2, true}, {3, true}, {-1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reportState);
        ReportMT report;
        PointerXY first = point(c.reportState, 0.5f, 0.25f);
        PointerXY second = up();
        report.SetVal(first, second);
        // A contact that was never down has nothing to lift, so in the other cases the record
        // stays as it was when new.
        EXPECT_EQ(recordOf(report),
                  c.down ? expectedRecord(1, 3, 16383, 8191) : expectedRecord(1, 0, 0, 0));
    }
}

// Converting a float outside the int range is undefined in C++, so the value has to be limited
// before the conversion. Only then is it cut to 16 bits, which is why 1.0e10 ends as 0xFFFF and
// not as some arbitrary value.
TEST(ReportMTTest, CoordinatesOutsideTheScreenKeepTheirLowSixteenBits) {
    struct Case {
        float coordinate;
        int scaled;  // before truncation to 16 bits
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {1.2f, 39320},   // 1.2f x 32767 = 39320.40..., still fits unsigned 16 bits
        {-0.1f, -3276},  // stored as 0xF334
        {0.0f, 0},
        {1.0f, 32767},
        {-0.0f, 0},
        // Far outside the int range: saturated, never undefined.
        {1.0e10f, 2147483647},        // low 16 bits 0xFFFF
        {-1.0e10f, -2147483647 - 1},  // low 16 bits 0x0000
        {inf, 2147483647},
        {-inf, -2147483647 - 1},
        {std::nanf(""), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coordinate);
        ReportMT report;
        PointerXY first = point(2, c.coordinate, 0.5f);
        PointerXY second = up();
        report.SetVal(first, second);
        EXPECT_EQ(recordOf(report), expectedRecord(1, 3, c.scaled, 16383));
        // Contact 1 lifts in the same call in which contact 2 presses. Its lift is overwritten, so
        // the check below sees contact 2 with the odd coordinate now in y.
        first = up();
        second = point(2, 0.5f, c.coordinate);
        report.SetVal(first, second);
        EXPECT_EQ(recordOf(report), expectedRecord(2, 3, 16383, c.scaled));
        second = up();
        report.SetVal(first, second);
        // The lift repeats the stored position, so an out-of-range coordinate must come back with
        // the same 16 bits as in the press.
        EXPECT_EQ(recordOf(report), expectedRecord(2, 0, 16383, c.scaled));
    }
}

TEST(ReportMTTest, SetMTDataTruncatesEachFieldAndLeavesTheFixedOnes) {
    ReportMT report;
    // The arguments are contact, status, x and y. Status keeps 8 bits, so 0x103 becomes 3; the
    // others keep 16, so 0x10002 becomes 2, 0x12345 becomes 0x2345 and -2 becomes 0xFFFE.
    report.setMTData(0x10002, 0x103, 0x12345, -2);
    EXPECT_EQ(recordOf(report), expectedRecord(2, 3, 0x2345, 0xfffe));
}
