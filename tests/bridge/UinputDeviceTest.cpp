// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// The uinput device: its description everywhere; where /dev/uinput is
// usable, a real device whose events are read back with libevdev; where it
// is missing, the error that says so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "BridgeTestSupport.h"
#include "TouchEventMapper.h"
#include "UinputDevice.h"

using wren::tools::DeviceOptions;
using wren::tools::TouchEventMapper;
using wren::tools::UinputDevice;

namespace {

// The sizes keep their defaults, which the description test relies on when it expects a resolution
// of 0.
DeviceOptions named(const char* name) {
    DeviceOptions options;
    options.name = name;
    return options;
}

// Why a uinput device cannot be made here, or "" when it can.
std::string uinputUnusable() {
    // Opening for writing also tests the permissions; a node can exist and still be closed to this
    // user.
    const int fd = ::open("/dev/uinput", O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::string("/dev/uinput cannot be opened: ") + std::strerror(errno);
    }
    ::close(fd);
    return "";
}

// Applied both to the description and to the device read back from the kernel, so the two are held
// to the same rules. An ASSERT in here leaves this helper only, and the calling test goes on.
void expectTouchscreen(const libevdev* dev) {
    EXPECT_TRUE(libevdev_has_property(dev, INPUT_PROP_DIRECT));
    for (unsigned code : {BTN_TOUCH, BTN_TOOL_FINGER, BTN_TOOL_DOUBLETAP}) {
        EXPECT_TRUE(libevdev_has_event_code(dev, EV_KEY, code)) << code;
    }
    for (unsigned code : {ABS_X, ABS_Y, ABS_MT_POSITION_X, ABS_MT_POSITION_Y}) {
        SCOPED_TRACE(code);
        // Must come before the limits: libevdev reports 0 for an axis that is absent, so the
        // minimum check alone would pass without one.
        ASSERT_TRUE(libevdev_has_event_code(dev, EV_ABS, code));
        EXPECT_EQ(libevdev_get_abs_minimum(dev, code), 0);
        EXPECT_EQ(libevdev_get_abs_maximum(dev, code), 32767);
    }
    EXPECT_EQ(libevdev_get_abs_maximum(dev, ABS_MT_TRACKING_ID), 65535);
    // The highest slot index, so 1 means two slots, 0 and 1.
    EXPECT_EQ(libevdev_get_abs_maximum(dev, ABS_MT_SLOT), 1);
}

}  // namespace

TEST(UinputDevice, DescribesATwoSlotDirectTouchscreen) {
    libevdev* dev = UinputDevice::describe(named("test touchscreen"));
    ASSERT_NE(dev, nullptr);
    EXPECT_STREQ(libevdev_get_name(dev), "test touchscreen");
    expectTouchscreen(dev);
    EXPECT_EQ(libevdev_get_id_bustype(dev), 0x06u);
    EXPECT_EQ(libevdev_get_id_vendor(dev), 0x7772u);
    EXPECT_EQ(libevdev_get_id_product(dev), 0x0001u);
    EXPECT_EQ(libevdev_get_id_version(dev), 0x0001u);
    for (unsigned code : {ABS_X, ABS_Y, ABS_MT_POSITION_X, ABS_MT_POSITION_Y}) {
        EXPECT_EQ(libevdev_get_abs_resolution(dev, code), 0) << "no size given, none claimed";
    }
    // The description belongs to the caller, who has to free it.
    libevdev_free(dev);
}

TEST(UinputDevice, ScreenSizeGivesTheAxesTheirResolution) {
    DeviceOptions options;
    options.widthMm = 476.0;  // a 21.5" 16:9 panel
    options.heightMm = 268.0;
    libevdev* dev = UinputDevice::describe(options);
    ASSERT_NE(dev, nullptr);
    // 32767 / 476 = 68.84 and 32767 / 268 = 122.26 units per mm.
    EXPECT_EQ(libevdev_get_abs_resolution(dev, ABS_X), 69);
    EXPECT_EQ(libevdev_get_abs_resolution(dev, ABS_MT_POSITION_X), 69);
    EXPECT_EQ(libevdev_get_abs_resolution(dev, ABS_Y), 122);
    EXPECT_EQ(libevdev_get_abs_resolution(dev, ABS_MT_POSITION_Y), 122);
    // Slots and tracking ids are numbers and not distances, so a screen size must not give them a
    // resolution.
    EXPECT_EQ(libevdev_get_abs_resolution(dev, ABS_MT_SLOT), 0);
    EXPECT_EQ(libevdev_get_abs_resolution(dev, ABS_MT_TRACKING_ID), 0);
    libevdev_free(dev);
}

TEST(UinputDevice, ResolutionRoundsToTheNearestUnitPerMillimetre) {
    struct Case {
        double mm;
        int resolution;
    };
    // The limit is on the side itself and not on the rounded result: 32767 / 32767.5 is 0.99998
    // and would round to 1, yet 0 is expected. Zero, negative and NaN sizes also give 0 and never
    // reach a division that counts.
    const Case cases[] = {
        {476.0, 69},                                 // 68.838
        {300.0, 109},                                // 109.22
        {32767.0, 1},                                // the largest side, one unit per mm
        {32767.5, 0},                                // beyond it: unknown rather than a wrong size
        {100000.0, 0}, {1.0, 32767},      {0.0, 0},  // not given
        {-5.0, 0},     {std::nan(""), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UinputDevice::resolution(c.mm), c.resolution) << c.mm;
    }
}

TEST(UinputDevice, MissingUinputIsAClearError) {
    // This asks only whether the node exists. Where it exists but cannot be opened, this test and
    // the next one both skip, and the next one gives the reason.
    if (::access("/dev/uinput", F_OK) == 0) {
        GTEST_SKIP() << "/dev/uinput exists here; the device test below covers this machine";
    }
    UinputDevice device;
    std::string error;
    EXPECT_FALSE(device.create(named("test touchscreen"), &error));
    EXPECT_NE(error.find("/dev/uinput does not exist"), std::string::npos) << error;

    // Without --dry-run the command has to create a real device, so the same failure must surface
    // as a runtime error with code 1.
    const auto result = bridge_test::runWrenCaptured({"uinput", "--simulate", "tap"});
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("wren uinput: cannot create the touch device"), std::string::npos)
        << result.err;
}

TEST(UinputDevice, CreatedDeviceDeliversTheMappedEvents) {
    const std::string why = uinputUnusable();
    if (!why.empty()) {
        GTEST_SKIP() << why << " (no kernel uinput here, as in CI containers)";
    }
    UinputDevice device;
    std::string error;
    ASSERT_TRUE(device.create(named("wren test touchscreen"), &error)) << error;
    const std::string node = device.devnode();
    ASSERT_FALSE(node.empty()) << "no event node appeared for the device";
    // The node is opened before the first write, since a reader gets only events sent while it has
    // the node open. O_NONBLOCK lets drain() stop at an empty queue; a blocking read would hang
    // the test there.
    const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0) << node << ": " << std::strerror(errno);
    libevdev* reader = nullptr;
    ASSERT_EQ(libevdev_new_from_fd(fd, &reader), 0);
    expectTouchscreen(reader);
    EXPECT_EQ(libevdev_get_num_slots(reader), 2);

    // Down with two fingers, move one, lift the first, release all.
    dspOutData frames[3];
    frames[0].state1 = 2;
    frames[0].x1 = 0.25f;
    frames[0].y1 = 0.5f;
    frames[0].state2 = 2;
    frames[0].x2 = 0.75f;
    frames[0].y2 = 0.5f;
    // Each frame starts as a copy of the one before, so a single thing changes per step: x2 goes
    // from 0.75 to 0.8, then state1 drops to 0.
    frames[1] = frames[0];
    frames[1].x2 = 0.8f;
    frames[2] = frames[1];
    frames[2].state1 = 0;
    // One mapper serves all frames because it remembers the contacts between calls; releaseAll()
    // at the end depends on that memory.
    TouchEventMapper mapper;
    // Reads until the queue is empty, which brings the reader's slot and key values up to date;
    // the checks below look at those values and not at single events.
    auto drain = [&] {
        input_event ev{};
        int rc = 0;
        while ((rc = libevdev_next_event(reader, LIBEVDEV_READ_FLAG_NORMAL, &ev)) >= 0) {
            // After dropped events libevdev hands out the difference in sync mode, which has to be
            // read to its end before normal reading resumes.
            if (rc == LIBEVDEV_READ_STATUS_SYNC) {
                while (libevdev_next_event(reader, LIBEVDEV_READ_FLAG_SYNC, &ev) ==
                       LIBEVDEV_READ_STATUS_SYNC) {
                }
            }
        }
    };
    for (const dspOutData& out : frames) {
        const int count = mapper.map(out);
        ASSERT_TRUE(device.write(mapper.events(), count, 0, &error)) << error;
        drain();
        for (int slot = 0; slot < 2; ++slot) {
            SCOPED_TRACE(slot);
            EXPECT_EQ(
                libevdev_get_slot_value(reader, static_cast<unsigned>(slot), ABS_MT_TRACKING_ID),
                mapper.trackingId(slot));
        }
        if (out.state2 > 0) {
            EXPECT_EQ(libevdev_get_slot_value(reader, 1, ABS_MT_POSITION_X),
                      TouchEventMapper::scale(out.x2));
        }
        // Holds after the third frame too: the first finger is up, but the second still touches.
        EXPECT_EQ(libevdev_get_event_value(reader, EV_KEY, BTN_TOUCH), 1);
    }
    // Only the second finger is still down here, so slot 1 is the one that must go to -1.
    const int count = mapper.releaseAll();
    ASSERT_TRUE(device.write(mapper.events(), count, 0, &error)) << error;
    drain();
    EXPECT_EQ(libevdev_get_slot_value(reader, 1, ABS_MT_TRACKING_ID), -1);
    EXPECT_EQ(libevdev_get_event_value(reader, EV_KEY, BTN_TOUCH), 0);
    EXPECT_EQ(libevdev_get_event_value(reader, EV_KEY, BTN_TOOL_DOUBLETAP), 0);
    // libevdev_free leaves the descriptor open, so it is closed separately.
    libevdev_free(reader);
    ::close(fd);
    device.destroy();
    EXPECT_EQ(device.devnode(), "");
}
