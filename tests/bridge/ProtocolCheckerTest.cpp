// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// The protocol-B rules: first that the checker catches each fault in a small
// stream made to have it, then that every built-in scenario's dry run, in
// both sense modes, has none.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BridgeTestSupport.h"
#include "ProtocolChecker.h"
#include "ScenarioLibrary.h"
#include "TouchEventMapper.h"

using bridge_test::ProtocolChecker;
using wren::tools::TouchEvent;
using wren::tools::TouchEventMapper;

namespace {

// Every frame builder here ends with this event. A stream that leaves it out does so on purpose,
// to stay unterminated or to let one protocol frame span two times.
constexpr TouchEvent kSyn{EV_SYN, SYN_REPORT, 0};

// One time covers all the events, as a reader of the device sees them. A time change inside a
// frame therefore takes two of these, the first without kSyn, as in the case that uses 10000 and
// 10001.
struct Frame {
    std::int64_t timeUs;
    std::vector<TouchEvent> events;
};

// Each call gets a fresh checker, so a stream starts from the untouched device and cannot be
// affected by the stream before it. The faults are returned by value because faults() refers into
// the local checker, which ends with this function.
std::vector<std::string> check(const std::vector<Frame>& frames) {
    ProtocolChecker checker(TouchEventMapper::kAxisMax, TouchEventMapper::kTrackingIdMax);
    for (const Frame& frame : frames)
        for (const TouchEvent& e : frame.events) checker.feed(frame.timeUs, e);
    // This has to come before faults() is read: a stream whose last frame lacks its SYN_REPORT
    // shows its fault only here.
    checker.finish();
    return checker.faults();
}

// One finger down at 100/200 in slot 0, as the device's reader sees it.
Frame down(std::int64_t timeUs, int id = 0) {
    // No ABS_MT_SLOT is sent, because slot 0 is current from the start and naming it would restate
    // it. The builder thus fits only while slot 0 is the current one.
    return {timeUs,
            {{EV_ABS, ABS_MT_TRACKING_ID, id},
             {EV_ABS, ABS_MT_POSITION_X, 100},
             {EV_ABS, ABS_MT_POSITION_Y, 200},
             {EV_KEY, BTN_TOUCH, 1},
             {EV_ABS, ABS_X, 100},
             {EV_ABS, ABS_Y, 200},
             {EV_KEY, BTN_TOOL_FINGER, 1},
             kSyn}};
}

// Lifts the contact of the current slot and assumes it is the only one, so both keys drop. ABS_X
// and ABS_Y are left out because the emulated position keeps its last value after a lift.
Frame up(std::int64_t timeUs) {
    return {timeUs,
            {{EV_ABS, ABS_MT_TRACKING_ID, -1},
             {EV_KEY, BTN_TOUCH, 0},
             {EV_KEY, BTN_TOOL_FINGER, 0},
             kSyn}};
}

// A second finger at 300/400 in slot 1 while the first stays.
Frame secondDown(std::int64_t timeUs, int id = 1) {
    // BTN_TOUCH is already 1 and ABS_X/ABS_Y stay with the older finger, so neither appears. Slot
    // 1 is left as the current slot, and a later position without a slot switch belongs to this
    // finger.
    return {timeUs,
            {{EV_ABS, ABS_MT_SLOT, 1},
             {EV_ABS, ABS_MT_TRACKING_ID, id},
             {EV_ABS, ABS_MT_POSITION_X, 300},
             {EV_ABS, ABS_MT_POSITION_Y, 400},
             {EV_KEY, BTN_TOOL_FINGER, 0},
             {EV_KEY, BTN_TOOL_DOUBLETAP, 1},
             kSyn}};
}

}  // namespace

// The move at 30000 names no slot, so 310 goes to the second finger in slot 1. When the first
// finger lifts at 40000, the emulated position must then become 310/400 and not the 300/400 at
// which the second finger landed.
TEST(ProtocolChecker, ASoundTwoFingerStreamHasNoFault) {
    const std::vector<Frame> stream = {
        down(10000),
        secondDown(20000),
        {30000, {{EV_ABS, ABS_MT_POSITION_X, 310}, kSyn}},
        // The first finger lifts: the emulation moves to the second.
        {40000,
         {{EV_ABS, ABS_MT_SLOT, 0},
          {EV_ABS, ABS_MT_TRACKING_ID, -1},
          {EV_ABS, ABS_X, 310},
          {EV_ABS, ABS_Y, 400},
          {EV_KEY, BTN_TOOL_FINGER, 1},
          {EV_KEY, BTN_TOOL_DOUBLETAP, 0},
          kSyn}},
        {50000,
         {{EV_ABS, ABS_MT_SLOT, 1},
          {EV_ABS, ABS_MT_TRACKING_ID, -1},
          {EV_KEY, BTN_TOUCH, 0},
          {EV_KEY, BTN_TOOL_FINGER, 0},
          kSyn}},
        // A new contact in slot 1 at the position the last one left: nothing
        // about the position is restated.
        {60000,
         {{EV_ABS, ABS_MT_TRACKING_ID, 2},
          {EV_KEY, BTN_TOUCH, 1},
          {EV_KEY, BTN_TOOL_FINGER, 1},
          kSyn}},
    };
    // Comparing with an empty list, rather than asking for emptiness, makes a failure print the
    // faults themselves.
    EXPECT_EQ(check(stream), std::vector<std::string>{});
}

// Each stream is as short as its fault allows, often a sound start followed by one bad frame. The
// texts are matched as parts of the checker's messages, so rewording a message there means
// changing it here too.
TEST(ProtocolChecker, CatchesEachFault) {
    struct Case {
        const char* fault;  // part of the message expected
        std::vector<Frame> stream;
    };
    // Where two rules touch the same value, the stream keeps the other one satisfied: the range
    // case sends 32768, one past the axis, as both contact and emulated x, so the two still agree.
    // In the last case 330 is the numeric code of BTN_TOUCH.
    const std::vector<Case> cases = {
        {"after the last SYN_REPORT", {{10000, {{EV_ABS, ABS_MT_TRACKING_ID, 0}}}}},
        {"empty frame", {down(10000), {20000, {kSyn}}}},
        {"time goes back", {down(20000), up(10000)}},
        {"time changes within a frame",
         {{10000, {{EV_ABS, ABS_MT_TRACKING_ID, 0}}}, {10001, {{EV_KEY, BTN_TOUCH, 1}, kSyn}}}},
        {"slot 2 out of range", {{10000, {{EV_ABS, ABS_MT_SLOT, 2}, kSyn}}}},
        {"ABS_MT_SLOT restates slot 0", {{10000, {{EV_ABS, ABS_MT_SLOT, 0}, kSyn}}, down(20000)}},
        {"position for slot 0 without a contact",  // meant for slot 1: switch missing
         {down(10000),
          secondDown(20000),
          {30000,
           {{EV_ABS, ABS_MT_SLOT, 0},
            {EV_ABS, ABS_MT_TRACKING_ID, -1},
            {EV_ABS, ABS_X, 300},
            {EV_ABS, ABS_Y, 400},
            {EV_KEY, BTN_TOOL_FINGER, 1},
            {EV_KEY, BTN_TOOL_DOUBLETAP, 0},
            kSyn}},
          {40000, {{EV_ABS, ABS_MT_POSITION_X, 320}, kSyn}}}},
        {"new tracking id without a lift", {down(10000), down(20000, 5)}},
        {"lifted while up", {up(10000)}},
        {"reused by the same slot", {down(10000), up(20000), down(30000, 0)}},
        {"tracking id of the other live contact", {down(10000, 7), secondDown(20000, 7)}},
        {"outside 0..32767",
         {{10000,
           {{EV_ABS, ABS_MT_TRACKING_ID, 0},
            {EV_ABS, ABS_MT_POSITION_X, 32768},
            {EV_KEY, BTN_TOUCH, 1},
            {EV_ABS, ABS_X, 32768},
            {EV_KEY, BTN_TOOL_FINGER, 1},
            kSyn}}}},
        {"BTN_TOUCH 0 with 1 contacts",
         {{10000, {{EV_ABS, ABS_MT_TRACKING_ID, 0}, {EV_KEY, BTN_TOOL_FINGER, 1}, kSyn}}}},
        {"tool keys FINGER 1 DOUBLETAP 1",
         {down(10000),
          {20000,
           {{EV_ABS, ABS_MT_SLOT, 1},
            {EV_ABS, ABS_MT_TRACKING_ID, 1},
            {EV_KEY, BTN_TOOL_DOUBLETAP, 1},
            kSyn}}}},
        {"are not the oldest contact's",  // emulation follows the newer finger
         {down(10000),
          secondDown(20000),
          {30000, {{EV_ABS, ABS_X, 300}, {EV_ABS, ABS_Y, 400}, kSyn}}}},
        {"slot 0 restates a position",
         {down(10000), {20000, {{EV_ABS, ABS_MT_POSITION_X, 100}, kSyn}}}},
        {"ABS_X/ABS_Y restated", {down(10000), {20000, {{EV_ABS, ABS_Y, 200}, kSyn}}}},
        {"key 330 restated", {down(10000), {20000, {{EV_KEY, BTN_TOUCH, 1}, kSyn}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        const std::vector<std::string> faults = check(c.stream);
        // One matching line is enough, because a bad stream may break further rules as well: a
        // second down() without a lift also repeats the positions and keys of the first.
        const bool found = std::any_of(faults.begin(), faults.end(), [&](const std::string& f) {
            return f.find(c.fault) != std::string::npos;
        });
        EXPECT_TRUE(found) << "faults: " << testing::PrintToString(faults);
    }
}

namespace {

struct ModeCase {
    std::string scenario;
    int senseMode;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ModeCase. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.scenario << " in sense mode " << c.senseMode;
}

// Pairs each scenario name with sense modes 1 and 2, so a scenario added to the library is covered
// without a change here.
std::vector<ModeCase> everyScenarioInBothModes() {
    std::vector<ModeCase> cases;
    for (const std::string& name : wren::sim::ScenarioLibrary::allNames())
        for (int mode : {1, 2}) cases.push_back({name, mode});
    return cases;
}

class DryRunProtocol : public testing::TestWithParam<ModeCase> {};

}  // namespace

// Takes the whole path from the command line to the recorded file, then feeds the parsed frames to
// the same checker. The run and the parse are asserted, since the later checks mean nothing
// without a readable recording.
TEST_P(DryRunProtocol, FollowsTheRules) {
    const ModeCase& c = GetParam();
    const std::string out = bridge_test::tempPath("events.txt");
    ASSERT_EQ(bridge_test::runWren({"uinput", "--simulate", c.scenario, "--sense-mode",
                                    std::to_string(c.senseMode), "--dry-run", "-o", out}),
              0);
    std::vector<bridge_test::EvemuFrame> frames;
    std::string error;
    ASSERT_TRUE(bridge_test::parseEvemu(bridge_test::readFile(out), &frames, &error)) << error;
    ProtocolChecker checker(TouchEventMapper::kAxisMax, TouchEventMapper::kTrackingIdMax);
    for (const auto& frame : frames)
        for (const TouchEvent& e : frame.events) checker.feed(frame.timeUs, e);
    checker.finish();
    EXPECT_EQ(checker.faults(), std::vector<std::string>{});
    // An empty recording would have no faults either, so at least one complete contact is
    // required.
    EXPECT_GT(checker.contacts(), 0);
    wren::sim::Scenario scenario;
    ASSERT_TRUE(wren::sim::ScenarioLibrary::find(c.scenario, &scenario));
    // Only the dual-touch path ever has two contacts at once.
    EXPECT_LE(checker.maxLive(), c.senseMode);
}

INSTANTIATE_TEST_SUITE_P(BuiltInScenarios, DryRunProtocol,
                         testing::ValuesIn(everyScenarioInBothModes()),
                         [](const testing::TestParamInfo<ModeCase>& info) {
                             std::string name = info.param.scenario;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "a-b" in mode 2 becomes "a_b_mode2". The mode suffix
                             // keeps the two runs of a scenario apart, as parameter names must be
                             // unique.
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name + "_mode" + std::to_string(info.param.senseMode);
                         });
