// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// The dry run's text: each line in evemu's event format, one report per
// frame, and write failures reported rather than lost.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <cstdio>
#include <string>

#include "BridgeTestSupport.h"
#include "EvemuWriter.h"

using wren::tools::EvemuWriter;
using wren::tools::TouchEvent;

TEST(EvemuWriter, FormatsEventsAsEvemuLines) {
    struct Case {
        TouchEvent event;
        std::int64_t timeUs;
        std::int64_t previousReportUs;
        const char* line;
    };
    const Case cases[] = {
        {{EV_ABS, ABS_MT_SLOT, 1},
         0,
         0,
         "E: 0.000000 0003 002f 0001\t# EV_ABS / ABS_MT_SLOT          1"},
        {{EV_ABS, ABS_MT_TRACKING_ID, -1},
         1500000,
         0,
         "E: 1.500000 0003 0039 -001\t# EV_ABS / ABS_MT_TRACKING_ID   -1"},
        {{EV_ABS, ABS_MT_POSITION_X, 32767},
         12345678,
         0,
         "E: 12.345678 0003 0035 32767\t# EV_ABS / ABS_MT_POSITION_X    32767"},
        {{EV_KEY, BTN_TOUCH, 1},
         10000,
         0,
         "E: 0.010000 0001 014a 0001\t# EV_KEY / BTN_TOUCH            1"},
        {{EV_KEY, BTN_TOOL_DOUBLETAP, 0},
         10000,
         0,
         "E: 0.010000 0001 014d 0000\t# EV_KEY / BTN_TOOL_DOUBLETAP   0"},
        {{EV_SYN, SYN_REPORT, 0},
         2030000,
         2000000,
         "E: 2.030000 0000 0000 0000\t# ------------ SYN_REPORT (0) ---------- +30ms"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EvemuWriter::formatEvent(c.event, c.timeUs, c.previousReportUs), c.line);
    }
}

TEST(EvemuWriter, StreamParsesBackFrameByFrameWithReportIntervals) {
    const std::string path = bridge_test::tempPath("stream.txt");
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    EvemuWriter writer(file);
    std::string error;
    ASSERT_TRUE(writer.writeHeader("test device", &error)) << error;
    const TouchEvent first[] = {
        {EV_ABS, ABS_MT_TRACKING_ID, 0}, {EV_KEY, BTN_TOUCH, 1}, {EV_SYN, SYN_REPORT, 0}};
    const TouchEvent second[] = {
        {EV_ABS, ABS_MT_TRACKING_ID, -1}, {EV_KEY, BTN_TOUCH, 0}, {EV_SYN, SYN_REPORT, 0}};
    ASSERT_TRUE(writer.write(first, 3, 20000, &error)) << error;
    ASSERT_TRUE(writer.write(second, 3, 70000, &error)) << error;
    std::fclose(file);

    const std::string text = bridge_test::readFile(path);
    EXPECT_EQ(text.rfind("# ", 0), 0u) << "the header is comments only";
    EXPECT_NE(text.find("+50ms"), std::string::npos) << text;
    std::vector<bridge_test::EvemuFrame> frames;
    ASSERT_TRUE(bridge_test::parseEvemu(text, &frames, &error)) << error;
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].timeUs, 20000);
    EXPECT_EQ(frames[1].timeUs, 70000);
    EXPECT_EQ(frames[1].events[0], (TouchEvent{EV_ABS, ABS_MT_TRACKING_ID, -1}));
}

TEST(EvemuWriter, AFullDeviceIsAWriteError) {
    std::FILE* full = std::fopen("/dev/full", "w");
    if (full == nullptr) {
        GTEST_SKIP() << "/dev/full is not available here";
    }
    EvemuWriter writer(full);
    const TouchEvent report[] = {{EV_SYN, SYN_REPORT, 0}};
    std::string error;
    EXPECT_FALSE(writer.write(report, 1, 0, &error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    std::fclose(full);
}
