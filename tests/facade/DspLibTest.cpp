// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "DspLib.h"
#include "FakeClock.h"
#include "Memory.h"
#include "TempSettings.h"

namespace {

// Reads the whole configuration, changes one field and writes it back, so the other settings keep
// their values. The size has to fit a signed char, at most 127.
void setFrameSize(int size) {
    DspLib* lib = DspLib::getInstance();
    dspConfig config;
    lib->getConfig(&config);
    config.MaxSize = static_cast<signed char>(size);
    lib->setConfig(config);
    // A failed ASSERT leaves only this helper, and the calling test carries on. It also needs a
    // function returning void.
    ASSERT_EQ(lib->GetFrameSize(), size);
}

// Each byte holds its own index, so after a reorder its value tells where it came from. That works
// up to 256 bytes, beyond which the values wrap and repeat.
std::vector<unsigned char> counting(int n) {
    std::vector<unsigned char> bytes(n);
    for (int i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(i);
    return bytes;
}

struct ReorderCase {
    int frameSize;
    // expected[i] is the former index of the byte found at i afterwards
    std::vector<int> expectedPrefix;
};

class Reorder : public ::testing::TestWithParam<ReorderCase> {};

// Both ends are included, and from greater than to gives an empty list.
std::vector<int> range(int from, int to) {
    std::vector<int> out;
    for (int i = from; i <= to; ++i) out.push_back(i);
    return out;
}

// The first list is taken by value because it is extended and returned; the caller's list stays as
// it was.
std::vector<int> concat(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_P(Reorder, MovesTheBytesInPlace) {
    const ReorderCase& c = GetParam();
    setFrameSize(c.frameSize);
    std::vector<unsigned char> buffer = counting(80);
    DspLib::getInstance()->process(buffer.data(), static_cast<int>(buffer.size()));
    // Only as many bytes as the case lists are compared; the loop further down covers what lies
    // past the required size.
    for (size_t i = 0; i < c.expectedPrefix.size(); ++i) {
        EXPECT_EQ(buffer[i], c.expectedPrefix[i]) << "byte " << i;
    }
    // For frame size 16 this is 28, so bytes 28 to 79 must still hold their own index. A write
    // past the required size would show up there.
    const int touched = DspLib::requiredBufferSize(c.frameSize);
    for (int i = touched; i < 80; ++i)
        EXPECT_EQ(buffer[i], i) << "byte " << i << " beyond the buffer";
}

// Size 16 moves bytes 12-27 to the front, then 4-11, then 0-3, which makes 28 bytes. Size 56
// closes a gap: 36-63 move down to position 28 while 56-63 also stay where they were, so those
// eight appear twice and 28-35 are lost.
INSTANTIATE_TEST_SUITE_P(
    FrameSizes, Reorder,
    ::testing::Values(ReorderCase{16, concat(concat(range(12, 27), range(4, 11)), range(0, 3))},
                      ReorderCase{20, concat(range(10, 29), range(0, 9))},
                      ReorderCase{38, concat(range(1, 38), {0})}, ReorderCase{39, range(0, 39)},
                      ReorderCase{40, range(0, 63)},
                      ReorderCase{56, concat(concat(range(0, 27), range(36, 63)), range(56, 63))},
                      ReorderCase{64, range(0, 63)}),
    [](const auto& info) { return "M" + std::to_string(info.param.frameSize); });

TEST(DspLib, RequiredBufferSize) {
    EXPECT_EQ(DspLib::requiredBufferSize(16), 28);
    // One more than the frame size, because byte 0 is moved behind bytes 1 to 38.
    EXPECT_EQ(DspLib::requiredBufferSize(38), 39);
    EXPECT_EQ(DspLib::requiredBufferSize(39), 39);
    EXPECT_EQ(DspLib::requiredBufferSize(56), 64);
    EXPECT_EQ(DspLib::requiredBufferSize(64), 64);
    // A negative size needs no bytes, so the result never turns into a negative length here.
    EXPECT_EQ(DspLib::requiredBufferSize(-5), 0);
}

TEST(DspLib, ShortBufferOrNullFrameIsRefusedUntouched) {
    setFrameSize(16);
    std::vector<unsigned char> buffer = counting(27);  // one byte short of 28
    const dspOutData out = DspLib::getInstance()->process(buffer.data(), 27);
    EXPECT_EQ(buffer, counting(27));
    EXPECT_EQ(out.touchCount, 0);
    DspLib::getInstance()->process(nullptr);
    // The stated length of 100 would be enough for the 28 bytes needed, so the null pointer alone
    // has to stop this call.
    DspLib::getInstance()->process(nullptr, 100);
}

TEST(DspLib, OutputIsZeroBeforeAnyStageStoresOneThenRepeats) {
    DspLib* lib = DspLib::getInstance();
    // A flat frame carries no finger, so processing it stores no output record and the zeros below
    // are the initial state.
    std::vector<unsigned char> frame(64, 40);
    dspOutData out = lib->process(frame.data(), 64);
    EXPECT_EQ(out.x1, 0.0f);
    EXPECT_EQ(out.state1, 0);
    EXPECT_EQ(out.touchCount, 0);
    // The first argument is the touch count, followed by x, y and state for the first pointer and
    // then for the second.
    lib->setOutData(1, 0.25f, 0.75f, 2, 0.0f, 0.0f, 0);
    // A frame the splitter rejects produces no output: the stored record comes back.
    Memory::getInstance()->Split0 = 0;
    out = lib->process(frame.data(), 64);
    EXPECT_EQ(out.touchCount, 1);
    EXPECT_EQ(out.x1, 0.25f);
    EXPECT_EQ(out.y1, 0.75f);
    EXPECT_EQ(out.state1, 2);
}

TEST(DspLib, SetConfigPersistsAndGetConfigReturnsIt) {
    DspLib* lib = DspLib::getInstance();
    dspConfig config;
    config.EventEnable = 0;
    config.MaxSize = 40;
    config.Split0 = 10;
    config.Split1 = 20;
    // -128 and 127 are the ends of the signed char range, so an error in sign or width on the way
    // to the store and back would show.
    config.Sensitivity = -128;
    config.Threshold = 127;
    config.edgeStretchLeft = 1;
    config.edgeStretchTop = 2;
    config.edgeStretchRight = 3;
    config.edgeStretchBottom = 4;
    config.Calib_Ref_TL_SA = 0.11f;
    config.Calib_Ref_TL_SB = 0.12f;
    config.Calib_Ref_TR_SA = 0.91f;
    config.Calib_Ref_TR_SB = 0.13f;
    config.Calib_Ref_BL_SA = 0.14f;
    config.Calib_Ref_BL_SB = 0.92f;
    lib->setConfig(config);
    EXPECT_EQ(lib->GetFrameSize(), 40);
    EXPECT_EQ(Memory::getInstance()->Sensitivity, -128);

    dspConfig back;
    lib->getConfig(&back);
    // Comparing raw bytes also covers the fields not assigned above, which must come back with the
    // values they had in config.
    EXPECT_EQ(std::memcmp(&back, &config, sizeof config), 0);
    // The two keys are searched as one string, so they must be on neighbouring lines in this
    // order.
    EXPECT_NE(TempSettings::readSettingsFile().find("Split0=10\nSplit1=20\n"), std::string::npos);
    EXPECT_NE(TempSettings::readSettingsFile().find("Calib_Ref_BL_SB=0.920000\n"),
              std::string::npos);
    lib->getConfig(nullptr);
}

TEST(DspLib, SettingFromTheFileComesBackAsItsLowByte) {
    // No readFile call follows, so the file has to be in place before the facade is obtained.
    TempSettings::writeSettingsFile("Threshold=200\nMaxSize=40\n");
    DspLib* lib = DspLib::getInstance();
    EXPECT_EQ(lib->GetFrameSize(), 40);
    dspConfig config;
    lib->getConfig(&config);
    // 200 does not fit a signed char; its low byte reads as 200 - 256 = -56. The store keeps the
    // full 200, so only the copy handed to the host is narrowed.
    EXPECT_EQ(config.Threshold, -56);
    EXPECT_EQ(Memory::getInstance()->Threshold, 200);
}

TEST(DspLib, CalibrateDataReportsTheFirstTargetWithACount) {
    DspLib* lib = DspLib::getInstance();
    Memory* memory = Memory::getInstance();
    // The starting values reveal which bytes are written: with all counts at zero the target and
    // count stay 7 and 8, and only the done flag is set.
    unsigned char out[3] = {7, 8, 9};
    lib->getCalibrateData(out);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 8);
    EXPECT_EQ(out[2], 0);

    struct Case {
        int tl, tr, bl, done;
        unsigned char target, count, doneFlag;
    };
    // The first non-zero count in the order TL, TR, BL decides the target. In the second case TR
    // wins although BL is set as well, and its 300 is reported as the low byte, 300 - 256 = 44.
    const Case cases[] = {
        {5, 9, 9, 0, 0, 5, 0}, {0, 300, 1, 0, 1, 44, 0}, {0, 0, 101, 1, 2, 101, 1}};
    for (const Case& c : cases) {
        memory->calibCountTL = c.tl;
        memory->calibCountTR = c.tr;
        memory->calibCountBL = c.bl;
        memory->calibDone = c.done;
        lib->getCalibrateData(out);
        EXPECT_EQ(out[0], c.target);
        EXPECT_EQ(out[1], c.count);
        EXPECT_EQ(out[2], c.doneFlag);
    }
    lib->getCalibrateData(nullptr);
}

TEST(DspLib, CalibrationHandshakeFlags) {
    DspLib* lib = DspLib::getInstance();
    Memory* memory = Memory::getInstance();
    lib->startCalibrate();
    EXPECT_EQ(memory->calibRequest, 1);
    EXPECT_EQ(memory->calibStop, 0);
    memory->calibDone = 1;
    // Changed in memory only, so finding 0.200000 in the file afterwards shows that stopCalibrate
    // saved the settings.
    memory->Calib_Ref_TL_SA = 0.2f;
    lib->stopCalibrate();
    EXPECT_EQ(memory->calibDone, 0);
    EXPECT_EQ(memory->calibStop, 1);
    EXPECT_NE(TempSettings::readSettingsFile().find("Calib_Ref_TL_SA=0.200000\n"),
              std::string::npos);
}

TEST(DspLib, CalibrationRequestIsTakenUpOnlyAtTheNextSlowPoll) {
    FakeClock clock;
    DspLib* lib = DspLib::getInstance();
    Memory* memory = Memory::getInstance();
    std::vector<unsigned char> frame(64, 40);
    lib->startCalibrate();
    lib->process(frame.data(), 64);  // first tick after load: arms the poll, no poll yet
    // Fifty steps of 20 ms reach exactly 1000 ms after the first tick. The request is still
    // pending then, so the poll needs more than 1000 ms, not just that many.
    for (int i = 0; i < 50; ++i) {
        clock.advanceMs(20);
        lib->process(frame.data(), 64);
    }
    EXPECT_EQ(memory->calibRequest, 1) << "taken up before any slow poll";
    clock.advanceMs(1);
    lib->process(frame.data(), 64);  // 1001 ms after the first tick: the slow poll
    EXPECT_EQ(memory->calibRequest, 0);
}

}  // namespace
