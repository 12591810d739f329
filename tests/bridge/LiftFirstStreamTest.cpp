// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// `lift-first`: the first finger leaves while the second stays. The contact
// in slot 1 keeps its tracking id, and in the frame of the lift the pointer
// emulation hands over to it: ABS_X/ABS_Y take its position and the tool
// goes from two fingers to one, while BTN_TOUCH stays down.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <string>
#include <vector>

#include "BridgeTestSupport.h"

using wren::tools::TouchEvent;

namespace {

bool isLiftOf(const bridge_test::EvemuFrame& frame, int slot) {
    int current = -1;
    for (const TouchEvent& e : frame.events) {
        if (e.type == EV_ABS && e.code == ABS_MT_SLOT) current = e.value;
        if (e.type == EV_ABS && e.code == ABS_MT_TRACKING_ID && e.value == -1 && current == slot)
            return true;
    }
    return false;
}

}  // namespace

TEST(LiftFirstStream, PointerHandsOverToTheFingerThatStays) {
    const std::string out = bridge_test::tempPath("lift-first.txt");
    ASSERT_EQ(bridge_test::runWren({"uinput", "--simulate", "lift-first", "--dry-run", "-o", out}),
              0);
    std::vector<bridge_test::EvemuFrame> frames;
    std::string error;
    ASSERT_TRUE(bridge_test::parseEvemu(bridge_test::readFile(out), &frames, &error)) << error;
    const bridge_test::StreamState stream = bridge_test::follow(frames);
    for (const std::string& fault : stream.faults) ADD_FAILURE() << fault;
    ASSERT_EQ(stream.contacts.size(), 2u);
    const bridge_test::Contact& first = stream.contacts[0];
    const bridge_test::Contact& second = stream.contacts[1];
    EXPECT_EQ(first.slot, 0);
    EXPECT_EQ(second.slot, 1);
    EXPECT_EQ(first.trackingId, 0);
    EXPECT_EQ(second.trackingId, 1);
    // Finger 1 is lifted at 6.5 s and finger 2 at 8.0 s; each contact ends
    // within 60 ms of its finger (ramp out and smoothing).
    EXPECT_GE(first.upUs, 6500000);
    EXPECT_LE(first.upUs, 6560000);
    EXPECT_GE(second.upUs, 8000000);
    EXPECT_LE(second.upUs, 8060000);

    std::size_t lift = 0;
    while (lift < frames.size() && !isLiftOf(frames[lift], 0)) ++lift;
    ASSERT_LT(lift, frames.size()) << "slot 0 never lifts";
    ASSERT_EQ(frames[lift].timeUs, first.upUs);

    // The frame of the lift, event by event: slot 0 ends, slot 1 states only
    // what changed, then the emulation moves to slot 1's position and the
    // tool changes; BTN_TOUCH stays down and is not restated.
    int x = 0;
    int y = 0;
    for (const auto& sample : second.positions) {
        if (sample.timeUs == frames[lift].timeUs) {
            x = sample.x;
            y = sample.y;
        }
    }
    // A reader's slot is 0 until named otherwise; slot 0 is named again only
    // if slot 1 was named last.
    int namedSlot = 0;
    for (std::size_t i = 0; i < lift; ++i)
        for (const TouchEvent& e : frames[i].events)
            if (e.type == EV_ABS && e.code == ABS_MT_SLOT) namedSlot = e.value;
    std::vector<TouchEvent> expected;
    if (namedSlot != 0) expected.push_back({EV_ABS, ABS_MT_SLOT, 0});
    expected.push_back({EV_ABS, ABS_MT_TRACKING_ID, -1});
    std::vector<TouchEvent> slotOne;
    for (const TouchEvent& e : frames[lift].events) {
        if (e.type == EV_ABS && (e.code == ABS_MT_POSITION_X || e.code == ABS_MT_POSITION_Y))
            slotOne.push_back(e);
    }
    if (!slotOne.empty()) {
        expected.push_back({EV_ABS, ABS_MT_SLOT, 1});
        expected.insert(expected.end(), slotOne.begin(), slotOne.end());
    }
    const std::vector<TouchEvent> tail = {{EV_ABS, ABS_X, x},
                                          {EV_ABS, ABS_Y, y},
                                          {EV_KEY, BTN_TOOL_FINGER, 1},
                                          {EV_KEY, BTN_TOOL_DOUBLETAP, 0},
                                          {EV_SYN, SYN_REPORT, 0}};
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(frames[lift].events, expected);

    // From there on only slot 1 changes, and the last frame lifts it.
    for (std::size_t i = lift + 1; i < frames.size(); ++i) {
        for (const TouchEvent& e : frames[i].events) {
            EXPECT_FALSE(e.type == EV_ABS && e.code == ABS_MT_SLOT && e.value == 0)
                << "slot 0 is named again at " << frames[i].timeUs << " us";
        }
    }
    const std::vector<TouchEvent> last = {{EV_ABS, ABS_MT_TRACKING_ID, -1},
                                          {EV_KEY, BTN_TOUCH, 0},
                                          {EV_KEY, BTN_TOOL_FINGER, 0},
                                          {EV_SYN, SYN_REPORT, 0}};
    EXPECT_EQ(frames.back().events, last);
}
