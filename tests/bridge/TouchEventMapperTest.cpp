// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// The mapping from output records to multi-touch events: frame-by-frame
// tables for the contact life cycle, the axis scaling, and a model of the
// receiving device that checks a long random session event by event.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "TouchEventMapper.h"

using wren::tools::TouchEvent;
using wren::tools::TouchEventMapper;

namespace {

// Builds an expected axis event. Its two arguments keep it apart from the one-argument abs of the
// C library.
TouchEvent abs(std::uint16_t code, int value) {
    return {EV_ABS, code, value};
}
TouchEvent key(std::uint16_t code, int value) {
    return {EV_KEY, code, value};
}
const TouchEvent kSyn{EV_SYN, SYN_REPORT, 0};

// Leaving out the last three arguments gives a record with finger 2 up. touchCount is derived from
// the states, counting those above zero, so it cannot contradict them: states 2 and -1 give 1.
dspOutData record(int state1, float x1, float y1, int state2 = 0, float x2 = 0.0f,
                  float y2 = 0.0f) {
    dspOutData out;
    out.state1 = state1;
    out.x1 = x1;
    out.y1 = y1;
    out.state2 = state2;
    out.x2 = x2;
    out.y2 = y2;
    out.touchCount = (state1 > 0 ? 1 : 0) + (state2 > 0 ? 1 : 0);
    return out;
}

// Copies what the last map() or releaseAll() produced, so a whole frame can be compared and
// printed at once.
std::vector<TouchEvent> eventsOf(const TouchEventMapper& mapper) {
    return {mapper.events(), mapper.events() + mapper.eventCount()};
}

// Prints raw numbers as type, code and value: a lift reads "(3,57,-1)", 3 being EV_ABS and 57
// ABS_MT_TRACKING_ID.
std::string describe(const std::vector<TouchEvent>& events) {
    std::string text;
    for (const TouchEvent& e : events) {
        text += "(" + std::to_string(e.type) + "," + std::to_string(e.code) + "," +
                std::to_string(e.value) + ") ";
    }
    return text;
}

// The expected list is exact, order included. An empty one means that the record must produce
// nothing at all, not even a report.
struct Step {
    const char* what;
    dspOutData out;
    std::vector<TouchEvent> expected;
};

// One mapper lives through all the steps, so each expected list holds only what differs from the
// step before. Steps cannot be reordered, removed or inserted without working out the later lists
// again, including tracking ids and the current slot.
void runSteps(const std::vector<Step>& steps) {
    TouchEventMapper mapper;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const int count = mapper.map(step.out);
        const auto got = eventsOf(mapper);
        EXPECT_EQ(count, static_cast<int>(got.size()));
        EXPECT_EQ(got, step.expected) << "got " << describe(got);
    }
}

// 0.5 and 0.25 of the axis, truncated: 16383 and 8191.
constexpr float kHalf = 0.5f;
constexpr float kQuarter = 0.25f;

}  // namespace

// The lifting record carries 0.9/0.9, and none of it may show up in the events. The next down
// repeats 32767/16383 for the new contact but not for ABS_X/ABS_Y, which still hold those values,
// and slot 0 is not named again because it never stopped being current.
TEST(TouchEventMapper, OneFingerDownMoveHoldAndUp) {
    runSteps({
        {"nothing touches: no events, not even a report", record(0, 0.3f, 0.3f), {}},
        {"down: slot, new tracking id, position, touch, emulation, one finger",
         record(2, kHalf, kQuarter),
         {abs(ABS_MT_SLOT, 0), abs(ABS_MT_TRACKING_ID, 0), abs(ABS_MT_POSITION_X, 16383),
          abs(ABS_MT_POSITION_Y, 8191), key(BTN_TOUCH, 1), abs(ABS_X, 16383), abs(ABS_Y, 8191),
          key(BTN_TOOL_FINGER, 1), kSyn}},
        {"move along x only: y is not repeated",
         record(2, 1.0f, kQuarter),
         {abs(ABS_MT_POSITION_X, 32767), abs(ABS_X, 32767), kSyn}},
        {"still: nothing", record(2, 1.0f, kQuarter), {}},
        {"move along y only",
         record(2, 1.0f, kHalf),
         {abs(ABS_MT_POSITION_Y, 16383), abs(ABS_Y, 16383), kSyn}},
        {"up: tracking id -1 and the buttons; the emulated axes stay",
         record(0, 0.9f, 0.9f),
         {abs(ABS_MT_TRACKING_ID, -1), key(BTN_TOUCH, 0), key(BTN_TOOL_FINGER, 0), kSyn}},
        {"down again at the same place: new tracking id, position stated again",
         record(1, 1.0f, kHalf),
         {abs(ABS_MT_TRACKING_ID, 1), abs(ABS_MT_POSITION_X, 32767), abs(ABS_MT_POSITION_Y, 16383),
          key(BTN_TOUCH, 1), key(BTN_TOOL_FINGER, 1), kSyn}},
    });
}

// The emulated pointer follows the contact that has been down longest, not the lowest slot, so
// finger 1 coming back does not regain it. Its new tracking id is 2, as 0 and 1 are used up. In
// the last step slot 0 is still current, so its lift comes first without a slot event, and only
// slot 1 has to be named.
TEST(TouchEventMapper, SecondFingerJoinsAndTheFirstLeavesFirst) {
    runSteps({
        {"finger 1 down",
         record(2, 0.1f, 0.1f),
         {abs(ABS_MT_SLOT, 0), abs(ABS_MT_TRACKING_ID, 0), abs(ABS_MT_POSITION_X, 3276),
          abs(ABS_MT_POSITION_Y, 3276), key(BTN_TOUCH, 1), abs(ABS_X, 3276), abs(ABS_Y, 3276),
          key(BTN_TOOL_FINGER, 1), kSyn}},
        {"finger 2 down in slot 1: tool changes to double tap, emulation stays on finger 1",
         record(2, 0.1f, 0.1f, 2, 0.9f, 0.9f),
         {abs(ABS_MT_SLOT, 1), abs(ABS_MT_TRACKING_ID, 1), abs(ABS_MT_POSITION_X, 29490),
          abs(ABS_MT_POSITION_Y, 29490), key(BTN_TOOL_FINGER, 0), key(BTN_TOOL_DOUBLETAP, 1),
          kSyn}},
        {"both move: each slot named before its values",
         record(2, 0.2f, 0.1f, 2, 0.9f, 0.8f),
         {abs(ABS_MT_SLOT, 0), abs(ABS_MT_POSITION_X, 6553), abs(ABS_MT_SLOT, 1),
          abs(ABS_MT_POSITION_Y, 26213), abs(ABS_X, 6553), kSyn}},
        {"finger 2 moves again: slot 1 is still current, not named again",
         record(2, 0.2f, 0.1f, 2, 0.8f, 0.8f),
         {abs(ABS_MT_POSITION_X, 26213), kSyn}},
        {"finger 1 up: emulation moves to finger 2",
         record(0, 0.2f, 0.1f, 2, 0.8f, 0.8f),
         {abs(ABS_MT_SLOT, 0), abs(ABS_MT_TRACKING_ID, -1), abs(ABS_X, 26213), abs(ABS_Y, 26213),
          key(BTN_TOOL_FINGER, 1), key(BTN_TOOL_DOUBLETAP, 0), kSyn}},
        {"finger 1 back: the older finger 2 keeps the emulation",
         record(2, 0.5f, 0.5f, 2, 0.8f, 0.8f),
         {abs(ABS_MT_TRACKING_ID, 2), abs(ABS_MT_POSITION_X, 16383), abs(ABS_MT_POSITION_Y, 16383),
          key(BTN_TOOL_FINGER, 0), key(BTN_TOOL_DOUBLETAP, 1), kSyn}},
        {"both up in one frame",
         record(0, 0.5f, 0.5f, 0, 0.8f, 0.8f),
         {abs(ABS_MT_TRACKING_ID, -1), abs(ABS_MT_SLOT, 1), abs(ABS_MT_TRACKING_ID, -1),
          key(BTN_TOUCH, 0), key(BTN_TOOL_DOUBLETAP, 0), kSyn}},
    });
}

// BTN_TOOL_FINGER must not flash on the way to two contacts. Of two fingers landing together, the
// one in slot 0 gets the emulation. Its ABS_X and ABS_Y are sent even though they are 0, since the
// mapper has not stated them before.
TEST(TouchEventMapper, BothFingersDownInOneFrameGoStraightToDoubleTap) {
    runSteps({
        {"both down",
         record(2, 0.0f, 0.0f, 2, 1.0f, 1.0f),
         {abs(ABS_MT_SLOT, 0), abs(ABS_MT_TRACKING_ID, 0), abs(ABS_MT_POSITION_X, 0),
          abs(ABS_MT_POSITION_Y, 0), abs(ABS_MT_SLOT, 1), abs(ABS_MT_TRACKING_ID, 1),
          abs(ABS_MT_POSITION_X, 32767), abs(ABS_MT_POSITION_Y, 32767), key(BTN_TOUCH, 1),
          abs(ABS_X, 0), abs(ABS_Y, 0), key(BTN_TOOL_DOUBLETAP, 1), kSyn}},
    });
}

// The values surround the boundary between 0 and 1, and 7 shows that larger states count too.
TEST(TouchEventMapper, OnlyStatesAboveZeroAreContacts) {
    struct Case {
        int state;
        bool contact;
    };
    const Case cases[] = {{-1, false}, {0, false}, {1, true}, {2, true}, {7, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        TouchEventMapper first;
        first.map(record(c.state, 0.5f, 0.5f));
        EXPECT_EQ(first.isDown(0), c.contact);
        TouchEventMapper second;
        second.map(record(0, 0.0f, 0.0f, c.state, 0.5f, 0.5f));
        EXPECT_EQ(second.isDown(1), c.contact);
        // A finger keeps its own slot: finger 2 alone goes to slot 1 and does not move into the
        // free slot 0.
        EXPECT_FALSE(second.isDown(0));
    }
}

// The result is the coordinate times 32767, truncated and held within 0..32767. Converting NaN, an
// infinity or 1e30 straight to int is undefined in C++, so scale() has to deal with these before
// the conversion.
TEST(TouchEventMapper, ScalesLikeTheMultiTouchReportAndClampsIntoTheAxis) {
    struct Case {
        float coordinate;
        int axis;
    };
    const Case cases[] = {
        {0.0f, 0},
        {0.5f, 16383},  // 16383.5 truncated
        {0.25f, 8191},
        {1.0f, 32767},
        {0.1f, 3276},   // float 0.1 is a little above 0.1: 3276.70...
        {1.2f, 32767},  // beyond the right edge: clamped
        {-0.1f, 0},
        {-0.0f, 0},
        {std::numeric_limits<float>::infinity(), 32767},
        {-std::numeric_limits<float>::infinity(), 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {1e30f, 32767},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coordinate);
        EXPECT_EQ(TouchEventMapper::scale(c.coordinate), c.axis);
    }
}

TEST(TouchEventMapper, ReleaseAllLiftsEveryContactOnceAndAllowsAFreshStart) {
    TouchEventMapper mapper;
    mapper.map(record(2, 0.5f, 0.5f, 2, 0.6f, 0.6f));
    EXPECT_EQ(eventsOf(mapper).back(), kSyn);

    mapper.releaseAll();
    // Slot 0 is named first because the mapping of finger 2 left slot 1 current. The double-tap
    // key goes straight to 0 without a one-finger state in between, as both contacts end in the
    // same report.
    const std::vector<TouchEvent> released = {abs(ABS_MT_SLOT, 0),
                                              abs(ABS_MT_TRACKING_ID, -1),
                                              abs(ABS_MT_SLOT, 1),
                                              abs(ABS_MT_TRACKING_ID, -1),
                                              key(BTN_TOUCH, 0),
                                              key(BTN_TOOL_DOUBLETAP, 0),
                                              kSyn};
    EXPECT_EQ(eventsOf(mapper), released) << describe(eventsOf(mapper));
    EXPECT_FALSE(mapper.isDown(0));
    EXPECT_FALSE(mapper.isDown(1));

    // A second release must yield no events, since a lone SYN_REPORT would be an empty frame.
    EXPECT_EQ(mapper.releaseAll(), 0) << "nothing left to release";

    mapper.map(record(2, 0.5f, 0.5f));
    // The two released contacts had ids 0 and 1, so the next one gets 2.
    EXPECT_EQ(mapper.trackingId(0), 2) << "tracking ids keep counting after a release";
}

// Uses up each id from 0 to kTrackingIdMax once, after which the next contact must get 0 again. An
// id beyond the maximum would lie outside the axis range.
TEST(TouchEventMapper, TrackingIdsWrapWithinTheAxisRange) {
    TouchEventMapper mapper;
    for (int i = 0; i <= TouchEventMapper::kTrackingIdMax; ++i) {
        mapper.map(record(2, 0.5f, 0.5f));
        ASSERT_EQ(mapper.trackingId(0), i);
        // The lift is needed for the count to advance: an id is taken when a contact starts, and a
        // held finger keeps the one it has.
        mapper.map(record(0, 0.5f, 0.5f));
    }
    mapper.map(record(2, 0.5f, 0.5f));
    EXPECT_EQ(mapper.trackingId(0), 0);
    // Slot 1 was never touched, and 5 and -1 are not slots at all. These queries have to answer
    // "no contact" for an index out of range too.
    EXPECT_EQ(mapper.trackingId(1), -1);
    EXPECT_EQ(mapper.trackingId(5), -1);
    EXPECT_FALSE(mapper.isDown(-1));
}

namespace {

// What a reader of the device knows after each report, built only from the
// events: the current slot, per slot the tracking id and position, the keys
// and the emulated axes. It also flags events that repeat a value the reader
// already has, which the bridge must not send.
struct DeviceModel {
    int slot = 0;
    // Until the first ABS_MT_SLOT the model takes no slot as known. Naming slot 0 at the start is
    // therefore no repeat, while a tracking id sent before any slot is a fault.
    bool slotNamed = false;
    int trackingId[2] = {-1, -1};
    int x[2] = {0, 0};
    int y[2] = {0, 0};
    bool touch = false, finger = false, doubleTap = false;
    int absX = 0, absY = 0;
    std::vector<std::string> faults;

    // The caller sets newContactInSlot when the current slot has received a new tracking id in
    // this frame. The mapper states the position of a new contact in full, even where it equals
    // the last one, so such a repeat must not be reported.
    void apply(const TouchEvent& e, bool newContactInSlot) {
        auto changed = [&](int& value, int to, const char* name) {
            if (value == to && !newContactInSlot) {
                faults.push_back(std::string("repeated ") + name);
            }
            value = to;
        };
        // Keys get no such exemption: a second finger landing must not send BTN_TOUCH 1 again.
        auto changedKey = [&](bool& value, int to, const char* name) {
            if (value == (to != 0)) {
                faults.push_back(std::string("repeated ") + name);
            }
            value = to != 0;
        };
        if (e.type == EV_ABS && e.code == ABS_MT_SLOT) {
            if (slotNamed && slot == e.value) faults.push_back("repeated ABS_MT_SLOT");
            slot = e.value;
            slotNamed = true;
        } else if (e.type == EV_ABS && e.code == ABS_MT_TRACKING_ID) {
            if (!slotNamed) faults.push_back("slot value before ABS_MT_SLOT");
            // With -1 standing for no contact, this also catches a lift sent to a slot that is
            // already empty.
            if (trackingId[slot] == e.value) faults.push_back("repeated tracking id");
            trackingId[slot] = e.value;
        } else if (e.type == EV_ABS && e.code == ABS_MT_POSITION_X) {
            changed(x[slot], e.value, "ABS_MT_POSITION_X");
        } else if (e.type == EV_ABS && e.code == ABS_MT_POSITION_Y) {
            changed(y[slot], e.value, "ABS_MT_POSITION_Y");
        } else if (e.type == EV_ABS && e.code == ABS_X) {
            changed(absX, e.value, "ABS_X");
        } else if (e.type == EV_ABS && e.code == ABS_Y) {
            changed(absY, e.value, "ABS_Y");
        } else if (e.type == EV_KEY && e.code == BTN_TOUCH) {
            changedKey(touch, e.value, "BTN_TOUCH");
        } else if (e.type == EV_KEY && e.code == BTN_TOOL_FINGER) {
            changedKey(finger, e.value, "BTN_TOOL_FINGER");
        } else if (e.type == EV_KEY && e.code == BTN_TOOL_DOUBLETAP) {
            changedKey(doubleTap, e.value, "BTN_TOOL_DOUBLETAP");
        } else if (!(e.type == EV_SYN && e.code == SYN_REPORT)) {
            // SYN_REPORT changes nothing in the model; the test itself checks where it stands. Any
            // other type or code is one the mapper is not expected to send.
            faults.push_back("unexpected event");
        }
    }
};

}  // namespace

// Each frame goes through the same round: vary the input, let the mapper produce events, apply
// them to the model, then compare model, mapper and input. Since the model learns from events
// alone, a change that the mapper forgets to send shows up as a difference.
TEST(TouchEventMapper, RandomSessionKeepsAReaderExactlyInStep) {
    TouchEventMapper mapper;
    DeviceModel model;
    // A fixed seed makes each run identical, so the frame number in a failure can be reached
    // again. Adding or removing a call to next() changes the whole session after it.
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of a generator of this kind repeat after short periods, so they are shifted
        // out before the remainder is taken. The result lies in 0..range-1.
        return (seed >> 8) % range;
    };
    int usedIds = 0;
    float pos[4] = {0.5f, 0.5f, 0.5f, 0.5f};  // x1, y1, x2, y2
    int state[2] = {0, 0};
    for (int frame = 0; frame < 20000; ++frame) {
        SCOPED_TRACE(frame);
        // Mostly small moves, sometimes jumps, states switching now and then.
        for (float& p : pos) {
            // One draw in ten jumps to a value in 0..1, both ends included. Of the others, a third
            // step by -1e-4, 0 or 1e-4, where 1e-4 is about 3.3 axis units. The rest stay put,
            // which exercises frames that change a single axis or nothing.
            if (next(10) == 0)
                p = static_cast<float>(next(1000)) / 999.0f;
            else if (next(3) == 0)
                p += (static_cast<float>(next(3)) - 1.0f) * 1e-4f;
        }
        for (int& s : state) {
            // The draw gives 0, 1 or 2, and both 1 and 2 are contacts, so a change between those
            // two must not look like a lift.
            if (next(25) == 0) s = static_cast<int>(next(3));
        }
        const dspOutData out = record(state[0], pos[0], pos[1], state[1], pos[2], pos[3]);
        // Read before the mapper runs, because the call below changes it and the comparison at the
        // end needs the earlier state.
        const bool wasDown[2] = {mapper.isDown(0), mapper.isDown(1)};
        // On frames 996, 1993 and so on, 20 times in all, everything is released instead of
        // mapping the record. Fingers whose state is still above zero must come down as new
        // contacts in the next frame.
        const int count = frame % 997 == 996 ? mapper.releaseAll() : mapper.map(out);
        ASSERT_LE(count, TouchEventMapper::kMaxEventsPerFrame);

        bool newContact[2] = {false, false};
        for (int i = 0; i < count; ++i) {
            const TouchEvent& e = mapper.events()[i];
            if (e.type == EV_SYN) {
                ASSERT_EQ(i, count - 1) << "one report, at the end";
            }
            if (e.type == EV_ABS && e.code == ABS_MT_TRACKING_ID && e.value >= 0) {
                // model.slot is already right here, because an ABS_MT_SLOT event comes before the
                // values of its slot and has been applied in an earlier turn. The flag must be set
                // before apply(), and it lasts for the rest of the frame so that it covers the
                // positions that follow.
                newContact[model.slot] = true;
                ++usedIds;
            }
            model.apply(e, newContact[model.slot]);
        }
        // A frame without events is valid and has no report; any other must end in exactly one.
        if (count > 0) {
            ASSERT_EQ(mapper.events()[count - 1], kSyn);
        }
        ASSERT_TRUE(model.faults.empty()) << model.faults.front();

        // The reader's picture matches the mapper's and the record's.
        int contacts = 0;
        for (int s = 0; s < 2; ++s) {
            ASSERT_EQ(model.trackingId[s], mapper.trackingId(s));
            if (mapper.isDown(s)) {
                ++contacts;
                // pos holds x and y in pairs, so slot 1 compares with pos[2] and pos[3]. Positions
                // are compared only for live contacts, since the input keeps moving while a finger
                // is up and none of that is sent.
                ASSERT_EQ(model.x[s], TouchEventMapper::scale(pos[2 * s]));
                ASSERT_EQ(model.y[s], TouchEventMapper::scale(pos[2 * s + 1]));
            }
            // On a release frame the input may still say "down" while the mapper has lifted
            // everything, so the two are not compared there.
            if (frame % 997 != 996) {
                ASSERT_EQ(mapper.isDown(s), state[s] > 0);
            }
            if (!wasDown[s] && mapper.isDown(s)) {
                ASSERT_TRUE(newContact[s]) << "a contact that goes down gets a tracking id";
            }
        }
        ASSERT_EQ(model.touch, contacts > 0);
        // Together with the next check this requires exactly one tool key while something touches,
        // and none when nothing does.
        ASSERT_EQ(model.finger, contacts == 1);
        ASSERT_EQ(model.doubleTap, contacts == 2);
    }
    // Guards against a session that passes because little happened. Each finger's state is redrawn
    // about 800 times, and roughly two redraws in nine turn an up finger down, so some 350
    // contacts are to be expected.
    EXPECT_GT(usedIds, 100) << "the session should exercise many contacts";
}
