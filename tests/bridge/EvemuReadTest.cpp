// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// Every built-in scenario's dry-run recording read by libevemu itself (the
// library of evemu-device and evemu-play, through the small C program
// evemu_dump): evemu must accept the description and understand it as the
// device the bridge creates (name, ids, properties, every code, every
// absinfo), and read every event line, in order, as written.
#include <gtest/gtest.h>
#include <libevdev/libevdev.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BridgeTestSupport.h"
#include "ScenarioLibrary.h"
#include "UinputDevice.h"

using wren::tools::DeviceOptions;
using wren::tools::UinputDevice;

namespace {

// What evemu_dump prints for the device, worked out from the bridge's own
// description through libevdev.
std::string expectedDescription(const DeviceOptions& options) {
    libevdev* dev = UinputDevice::describe(options);
    std::string text;
    char line[160];
    text += std::string("name ") + libevdev_get_name(dev) + "\n";
    std::snprintf(line, sizeof line, "id %04x %04x %04x %04x\n", libevdev_get_id_bustype(dev),
                  libevdev_get_id_vendor(dev), libevdev_get_id_product(dev),
                  libevdev_get_id_version(dev));
    text += line;
    for (unsigned prop = 0; prop <= INPUT_PROP_MAX; ++prop)
        if (libevdev_has_property(dev, prop)) text += "property " + std::to_string(prop) + "\n";
    for (unsigned type = 1; type <= EV_MAX; ++type)
        if (libevdev_has_event_type(dev, type)) text += "type " + std::to_string(type) + "\n";
    for (unsigned type = 1; type <= EV_MAX; ++type)
        for (unsigned code = 0; code <= KEY_MAX; ++code)
            if (libevdev_has_event_code(dev, type, code))
                text += "code " + std::to_string(type) + " " + std::to_string(code) + "\n";
    for (unsigned code = 0; code <= ABS_MAX; ++code) {
        if (!libevdev_has_event_code(dev, EV_ABS, code)) continue;
        const input_absinfo* abs = libevdev_get_abs_info(dev, code);
        std::snprintf(line, sizeof line, "abs %u %d %d %d %d %d\n", code, abs->minimum,
                      abs->maximum, abs->fuzz, abs->flat, abs->resolution);
        text += line;
    }
    libevdev_free(dev);
    return text;
}

std::string expectedEvents(const std::vector<bridge_test::EvemuFrame>& frames) {
    std::string text;
    for (const auto& frame : frames) {
        for (const auto& e : frame.events) {
            text += "event " + std::to_string(frame.timeUs / 1000000) + " " +
                    std::to_string(frame.timeUs % 1000000) + " " + std::to_string(e.type) + " " +
                    std::to_string(e.code) + " " + std::to_string(e.value) + "\n";
        }
    }
    return text;
}

struct Output {
    int status = -1;
    std::string text;
};

Output run(const std::string& command) {
    Output result;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.text.append(buffer, n);
    result.status = ::pclose(pipe);
    return result;
}

class EvemuRead : public testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(EvemuRead, LibevemuReadsTheDeviceAndEveryEvent) {
    const std::string path = bridge_test::tempPath("recording.evemu");
    ASSERT_EQ(bridge_test::runWren({"uinput", "--simulate", GetParam(), "--dry-run", "--screen-mm",
                                    "476x268", "-o", path}),
              0);
    std::vector<bridge_test::EvemuFrame> frames;
    std::string error;
    ASSERT_TRUE(bridge_test::parseEvemu(bridge_test::readFile(path), &frames, &error)) << error;
    ASSERT_FALSE(frames.empty());

    const Output dump = run(std::string(WREN_EVEMU_DUMP) + " '" + path + "'");
    ASSERT_EQ(dump.status, 0) << dump.text;
    DeviceOptions options;
    options.widthMm = 476.0;
    options.heightMm = 268.0;
    const std::string expectedHead = expectedDescription(options);
    ASSERT_GE(dump.text.size(), expectedHead.size());
    EXPECT_EQ(dump.text.substr(0, expectedHead.size()), expectedHead);
    // Line by line, so that a failure names the first event that differs.
    const std::string events = dump.text.substr(expectedHead.size());
    const std::string wanted = expectedEvents(frames);
    std::size_t at = 0;
    std::size_t lineNumber = 0;
    while (at < wanted.size()) {
        const std::size_t end = wanted.find('\n', at);
        const std::string want = wanted.substr(at, end - at + 1);
        ASSERT_EQ(events.compare(at, want.size(), want), 0)
            << "event " << lineNumber << ": evemu read " << events.substr(at, want.size())
            << " where the recording has " << want;
        at = end + 1;
        ++lineNumber;
    }
    EXPECT_EQ(events.size(), wanted.size()) << "evemu read more events than were written";
}

TEST(EvemuRead, AHeaderAboveTheVersionLineIsWhatEvemuRejects) {
    // The reason the version line comes first: evemu takes the format from
    // the first line, and reads a file with anything above it as the oldest
    // format, whose absinfo lines have no resolution.
    const std::string path = bridge_test::tempPath("recording.evemu");
    ASSERT_EQ(bridge_test::runWren({"uinput", "--simulate", "tap", "--dry-run", "-o", path}), 0);
    const std::string moved = bridge_test::tempPath("moved.evemu");
    bridge_test::writeFile(moved, "# a comment first\n" + bridge_test::readFile(path));
    EXPECT_EQ(run(std::string(WREN_EVEMU_DUMP) + " '" + path + "' 2>&1").status, 0);
    EXPECT_NE(run(std::string(WREN_EVEMU_DUMP) + " '" + moved + "' 2>&1").status, 0);
}

INSTANTIATE_TEST_SUITE_P(BuiltInScenarios, EvemuRead,
                         testing::ValuesIn(wren::sim::ScenarioLibrary::allNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });
