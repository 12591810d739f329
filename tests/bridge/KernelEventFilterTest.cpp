// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// The model of the kernel's input core: what readers get for what the
// bridge writes, frame by frame from a fresh device.
#include <gtest/gtest.h>
#include <libevdev/libevdev.h>
#include <linux/input-event-codes.h>

#include <vector>

#include "KernelEventFilter.h"
#include "UinputDevice.h"

using wren::tools::DeviceOptions;
using wren::tools::KernelEventFilter;
using wren::tools::TouchEvent;
using wren::tools::UinputDevice;

namespace {

constexpr TouchEvent kSyn{EV_SYN, SYN_REPORT, 0};
using Events = std::vector<TouchEvent>;

// Each written frame through one filter; what came out of each.
std::vector<Events> delivered(const std::vector<Events>& written) {
    libevdev* description = UinputDevice::describe(DeviceOptions{});
    KernelEventFilter filter(description);
    libevdev_free(description);
    std::vector<Events> out;
    for (const Events& frame : written) {
        TouchEvent buffer[KernelEventFilter::kMaxEvents];
        const int n = filter.filter(frame.data(), static_cast<int>(frame.size()), buffer);
        out.emplace_back(buffer, buffer + n);
    }
    return out;
}

}  // namespace

TEST(KernelEventFilter, PassesWhatChangesAndDropsWhatTheDeviceHolds) {
    struct Case {
        const char* what;
        std::vector<Events> written;
        std::vector<Events> expected;
    };
    const std::vector<Case> cases = {
        {"the first slot event names the slot the device is in",
         {{{EV_ABS, ABS_MT_SLOT, 0}, {EV_ABS, ABS_MT_TRACKING_ID, 0}, kSyn}},
         {{{EV_ABS, ABS_MT_TRACKING_ID, 0}, kSyn}}},
        {"a slot event is sent before the first value that passes for the slot",
         {{{EV_ABS, ABS_MT_SLOT, 1},
           {EV_ABS, ABS_MT_POSITION_X, 0},
           {EV_ABS, ABS_MT_TRACKING_ID, 4},
           kSyn}},
         {{{EV_ABS, ABS_MT_SLOT, 1}, {EV_ABS, ABS_MT_TRACKING_ID, 4}, kSyn}}},
        {"a new contact at its slot's last position states no position",
         {{{EV_ABS, ABS_MT_TRACKING_ID, 0},
           {EV_ABS, ABS_MT_POSITION_X, 500},
           {EV_ABS, ABS_MT_POSITION_Y, 600},
           kSyn},
          {{EV_ABS, ABS_MT_TRACKING_ID, -1}, kSyn},
          {{EV_ABS, ABS_MT_TRACKING_ID, 1},
           {EV_ABS, ABS_MT_POSITION_X, 500},
           {EV_ABS, ABS_MT_POSITION_Y, 601},
           kSyn}},
         {{{EV_ABS, ABS_MT_TRACKING_ID, 0},
           {EV_ABS, ABS_MT_POSITION_X, 500},
           {EV_ABS, ABS_MT_POSITION_Y, 600},
           kSyn},
          {{EV_ABS, ABS_MT_TRACKING_ID, -1}, kSyn},
          {{EV_ABS, ABS_MT_TRACKING_ID, 1}, {EV_ABS, ABS_MT_POSITION_Y, 601}, kSyn}}},
        {"slots hold their values apart",
         {{{EV_ABS, ABS_MT_POSITION_X, 7}, kSyn},
          {{EV_ABS, ABS_MT_SLOT, 1}, {EV_ABS, ABS_MT_POSITION_X, 7}, kSyn},
          {{EV_ABS, ABS_MT_SLOT, 0}, {EV_ABS, ABS_MT_POSITION_X, 7}, kSyn}},
         {{{EV_ABS, ABS_MT_POSITION_X, 7}, kSyn},
          {{EV_ABS, ABS_MT_SLOT, 1}, {EV_ABS, ABS_MT_POSITION_X, 7}, kSyn},
          {}}},
        {"a frame in which nothing passes loses its report too",
         {{{EV_ABS, ABS_X, 0}, {EV_KEY, BTN_TOUCH, 0}, kSyn}},
         {{}}},
        {"keys and single-touch axes pass on change only",
         {{{EV_KEY, BTN_TOUCH, 1}, {EV_ABS, ABS_X, 0}, {EV_ABS, ABS_Y, 9}, kSyn},
          {{EV_KEY, BTN_TOUCH, 1}, {EV_ABS, ABS_Y, 9}, {EV_KEY, BTN_TOUCH, 0}, kSyn}},
         {{{EV_KEY, BTN_TOUCH, 1}, {EV_ABS, ABS_Y, 9}, kSyn}, {{EV_KEY, BTN_TOUCH, 0}, kSyn}}},
        {"a slot out of range keeps the one before",
         {{{EV_ABS, ABS_MT_SLOT, 1},
           {EV_ABS, ABS_MT_SLOT, 2},
           {EV_ABS, ABS_MT_POSITION_X, 3},
           kSyn}},
         {{{EV_ABS, ABS_MT_SLOT, 1}, {EV_ABS, ABS_MT_POSITION_X, 3}, kSyn}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(delivered(c.written), c.expected) << c.what;
    }
}
