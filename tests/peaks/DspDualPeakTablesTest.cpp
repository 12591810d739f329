// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include <gtest/gtest.h>

#include <cmath>

#include "DspDualPeakTables.h"
#include "RecordDigest.h"

namespace {

constexpr double kPi = 3.141592653589793;

const DspDualPeakTables& Tables() {
    return *DspDualPeakTables::GetInst();
}

TEST(DspDualPeakTables, TellingValuesAsStored) {
    const auto& wiggle = Tables().GetInnerDeWiggleTable();
    const auto& innerMod = Tables().GetInnerDeModulateTable();
    const auto& outerMod = Tables().GetOuterDeModulateTable();

    struct Case {
        const char* table;
        const float* entries;
        int index;
        double expected;
    };
    // Expected values carry eight significant digits, the precision a float holds.
    const Case cases[] = {
        {"inner de-wiggle", wiggle, 0, 0.0},
        {"inner de-wiggle", wiggle, 32, 0.70710677},
        {"inner de-wiggle", wiggle, 64, 1.0},
        {"inner de-wiggle", wiggle, 128, 1.2246469e-16},
        {"inner de-wiggle", wiggle, 192, -1.0},
        {"inner de-modulate", innerMod, 0, 1.0},
        {"inner de-modulate", innerMod, 64, 0.29289323},
        {"inner de-modulate", innerMod, 128, 0.0},
        {"inner de-modulate", innerMod, 256, 1.0},
        {"outer de-modulate", outerMod, 0, 0.0},
        {"outer de-modulate", outerMod, 512, 1.0},
        {"outer de-modulate", outerMod, 1024, 1.2246469e-16},
    };
    for (const Case& c : cases) {
        const double stored = c.entries[c.index];
        const double halfLastDigit = c.expected == 0.0 ? 0.0 : 0.5e-7 * std::fabs(c.expected);
        EXPECT_NEAR(stored, c.expected, halfLastDigit) << c.table << "[" << c.index << "]";
    }
    // The float of sin(pi): not zero, the last bits of the double pi survive.
    EXPECT_EQ(wiggle[128], static_cast<float>(std::sin(kPi)));
    EXPECT_EQ(outerMod[1024], static_cast<float>(std::sin(kPi)));
}

// The entries come from the C library's double sin(), whose last bit differs
// between its builds (x86-64 with and without FMA, armhf, aarch64); rounded
// to float they agree. Their digest, recorded on x86-64, holds under the
// cross builds (.ci/cross.sh): a C library whose sin() moved an entry would
// move the default chain's positions there.
TEST(DspDualPeakTables, EveryEntryHasTheSameBitsOnEveryTarget) {
    wren_test::Digest digest;
    for (float entry : Tables().GetInnerDeWiggleTable()) digest.add(wren_test::bits(entry));
    for (float entry : Tables().GetInnerDeModulateTable()) digest.add(wren_test::bits(entry));
    for (float entry : Tables().GetOuterDeModulateTable()) digest.add(wren_test::bits(entry));
    EXPECT_EQ(digest.value(), 0x3dc890e3c06adfbbull) << std::hex << digest.value();
}

TEST(DspDualPeakTables, ZerosAndExtremesSitWhereTheLookupsExpectThem) {
    const auto& wiggle = Tables().GetInnerDeWiggleTable();
    const auto& innerMod = Tables().GetInnerDeModulateTable();
    const auto& outerMod = Tables().GetOuterDeModulateTable();
    for (int i : {0, 128, 256}) EXPECT_NEAR(wiggle[i], 0.0f, 1e-7f) << i;
    EXPECT_EQ(wiggle[64], 1.0f);
    EXPECT_EQ(wiggle[192], -1.0f);
    EXPECT_EQ(innerMod[0], 1.0f);
    EXPECT_EQ(innerMod[256], 1.0f);
    EXPECT_EQ(innerMod[128], 0.0f);
    EXPECT_NEAR(outerMod[0], 0.0f, 1e-7f);
    EXPECT_NEAR(outerMod[1024], 0.0f, 1e-7f);
    EXPECT_EQ(outerMod[512], 1.0f);
}

// Read as functions of the fitted offset and position the tables must give
// the corrections the peak finder relies on; checked through a different
// formula than the one that fills them.
TEST(DspDualPeakTables, EntriesReadAsFunctionsOfOffsetAndPosition) {
    const auto& wiggle = Tables().GetInnerDeWiggleTable();
    const auto& innerMod = Tables().GetInnerDeModulateTable();
    const auto& outerMod = Tables().GetOuterDeModulateTable();
    for (int k = 0; k < DspDualPeakTables::INNER_SIZE; ++k) {
        const double offset = k / 256.0 - 0.5;
        EXPECT_NEAR(wiggle[k], -std::sin(2.0 * kPi * offset), 1e-6) << k;
        EXPECT_NEAR(innerMod[k], 1.0 - std::cos(kPi * offset), 1e-6) << k;
    }
    for (int k = 0; k < DspDualPeakTables::OUTER_SIZE; ++k) {
        const double pos = k / 1024.0;
        EXPECT_NEAR(outerMod[k], std::sin(kPi * pos), 1e-6) << k;
    }
}

TEST(DspDualPeakTables, SecondGetInstReturnsTheSameTablesUnrebuilt) {
    DspDualPeakTables* first = DspDualPeakTables::GetInst();
    EXPECT_EQ(DspDualPeakTables::itsInst, first);
    const float* entry = &first->GetOuterDeModulateTable()[512];
    // Mark an entry; a rebuild would overwrite the mark.
    float& writable = const_cast<float&>(*entry);
    const float original = writable;
    writable = 42.0f;
    DspDualPeakTables* second = DspDualPeakTables::GetInst();
    DspDualPeakTables* lowerCase = DspDualPeakTables::getInst();
    const float seen = second->GetOuterDeModulateTable()[512];
    writable = original;
    EXPECT_EQ(second, first);
    EXPECT_EQ(lowerCase, first);
    EXPECT_EQ(seen, 42.0f);
}

}  // namespace
