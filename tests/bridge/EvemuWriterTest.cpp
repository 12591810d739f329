// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// The dry run's text: each line in evemu's event format, one report per
// frame, and write failures reported rather than lost.
#include <gtest/gtest.h>
#include <libevdev/libevdev.h>
#include <linux/input-event-codes.h>

#include <cstdio>
#include <string>

#include "BridgeTestSupport.h"
#include "EvemuWriter.h"
#include "UinputDevice.h"

using wren::tools::DeviceOptions;
using wren::tools::EvemuWriter;
using wren::tools::TouchEvent;
using wren::tools::UinputDevice;

namespace {

// The description lines (N: to A:) of a recording, without comments and events.
std::string descriptionLines(const std::string& text) {
    std::string lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? end : end - at + 1);
        if (line.size() > 2 && line[1] == ':' && line[0] != 'E') lines += line;
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

std::string headerOf(const DeviceOptions& options) {
    const std::string path = bridge_test::tempPath("header.txt");
    std::FILE* file = std::fopen(path.c_str(), "w");
    EvemuWriter writer(file);
    libevdev* device = UinputDevice::describe(options);
    std::string error;
    EXPECT_TRUE(writer.writeHeader(device, "", &error)) << error;
    libevdev_free(device);
    std::fclose(file);
    return bridge_test::readFile(path);
}

}  // namespace

TEST(EvemuWriter, HeaderDescribesTheDeviceBitForBit) {
    DeviceOptions options;
    options.name = "panel 7";
    options.widthMm = 476.0;
    options.heightMm = 268.0;
    const std::string text = headerOf(options);
    EXPECT_EQ(text.rfind("# EVEMU 1.3\n", 0), 0u) << "the version line must come first";
    // Worked out by hand from the device: INPUT_PROP_DIRECT is property 1;
    // the types are EV_SYN, EV_KEY and EV_ABS (0x0b); BTN_TOOL_FINGER (325)
    // is bit 5 of byte 40, BTN_TOUCH (330) and BTN_TOOL_DOUBLETAP (333) bits
    // 2 and 5 of byte 41; ABS_X/Y are bits 0 and 1, ABS_MT_SLOT (47) bit 7 of
    // byte 5, ABS_MT_POSITION_X/Y (53, 54) bits 5 and 6 of byte 6 and
    // ABS_MT_TRACKING_ID (57) bit 1 of byte 7. 476 and 268 mm give 69 and 122
    // units per mm.
    const std::string zeros = " 00 00 00 00 00 00 00 00\n";
    std::string expected = "N: panel 7\nI: 0006 7772 0001 0001\nP: 02 00 00 00 00 00 00 00\n";
    expected += "B: 00 0b 00 00 00 00 00 00 00\n";
    for (int line = 0; line < 12; ++line)
        expected += line == 5 ? "B: 01 20 24 00 00 00 00 00 00\n" : "B: 01" + zeros;
    expected += "B: 02" + zeros;
    expected += "B: 03 03 00 00 00 00 80 60 02\n";
    for (const char* type : {"04", "05", "11", "12", "14", "15", "15"})
        expected += std::string("B: ") + type + zeros;
    expected +=
        "A: 00 0 32767 0 0 69\n"
        "A: 01 0 32767 0 0 122\n"
        "A: 2f 0 1 0 0 0\n"
        "A: 35 0 32767 0 0 69\n"
        "A: 36 0 32767 0 0 122\n"
        "A: 39 0 65535 0 0 0\n";
    EXPECT_EQ(descriptionLines(text), expected);
}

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
    libevdev* device = UinputDevice::describe(DeviceOptions{});
    ASSERT_TRUE(writer.writeHeader(device, "", &error)) << error;
    libevdev_free(device);
    const TouchEvent first[] = {
        {EV_ABS, ABS_MT_TRACKING_ID, 0}, {EV_KEY, BTN_TOUCH, 1}, {EV_SYN, SYN_REPORT, 0}};
    const TouchEvent second[] = {
        {EV_ABS, ABS_MT_TRACKING_ID, -1}, {EV_KEY, BTN_TOUCH, 0}, {EV_SYN, SYN_REPORT, 0}};
    ASSERT_TRUE(writer.write(first, 3, 20000, &error)) << error;
    ASSERT_TRUE(writer.write(second, 3, 70000, &error)) << error;
    std::fclose(file);

    const std::string text = bridge_test::readFile(path);
    EXPECT_EQ(text.rfind("# EVEMU 1.3\n", 0), 0u);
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
