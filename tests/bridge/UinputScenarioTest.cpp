// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// `wren uinput --simulate SCENARIO --dry-run` over every built-in scenario:
// the stream parses back, a reader following it sees exactly one contact per
// stroke of the scenario, in the expected slot, down and up at the stroke's
// times, at the finger's true position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "BridgeTestSupport.h"
#include "ScenarioLibrary.h"
#include "TouchEventMapper.h"

namespace {

struct ScenarioCase {
    const char* name;
    // Slot of each contact in the order they go down; one contact per stroke.
    const char* slots;
};

// Readable failure messages instead of a byte dump.
void PrintTo(const ScenarioCase& c, std::ostream* os) {
    *os << c.name;
}

// A contact appears once the finger's bump has ramped in (20 ms) and passed
// the merge and smoothing, and is lifted once the bump has ramped out; at
// 100 frames per second the stream shows 20-30 ms for both. 60 ms bounds
// that with room and still fails a contact that is a frame group late.
constexpr double kLatencyS = 0.06;
// Screen units. Still fingers come out within 0.0065 of the truth (noise,
// peak interpolation); moving fingers trail the truth through the smoothing
// by up to about 0.04 at the speeds of the scenarios (the crossing fingers
// are fastest). A swapped identity or a ghost would be off by 0.4 or more.
constexpr double kStillTolerance = 0.01;
constexpr double kMovingTolerance = 0.05;
// While the bump ramps in or out (20 ms) and the smoothing fills, a still
// finger's first and last reports wander more (up to about 0.017 seen); only
// the moving tolerance holds for them.
constexpr double kRampS = 0.05;
constexpr double kAxis = wren::tools::TouchEventMapper::kAxisMax;

struct ExpectedContact {
    int finger = 0;
    const wren::sim::Stroke* stroke = nullptr;
    int slot = 0;
};

// Strokes in the order they go down, each taking the lowest slot free then.
std::vector<ExpectedContact> expectedContacts(const wren::sim::Scenario& scenario) {
    std::vector<ExpectedContact> all;
    for (std::size_t f = 0; f < scenario.fingers.size(); ++f) {
        for (const auto& stroke : scenario.fingers[f]) {
            all.push_back({static_cast<int>(f), &stroke, -1});
        }
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const ExpectedContact& a, const ExpectedContact& b) {
                         return a.stroke->downS < b.stroke->downS;
                     });
    double busyUntil[2] = {-1.0, -1.0};
    for (ExpectedContact& c : all) {
        c.slot = busyUntil[0] <= c.stroke->downS ? 0 : 1;
        busyUntil[c.slot] = c.stroke->upS;
    }
    return all;
}

bool isStill(const wren::sim::Stroke& stroke) {
    const auto a = stroke.path(stroke.downS);
    for (double t = stroke.downS; t <= stroke.upS; t += 0.05) {
        const auto b = stroke.path(t);
        if (a.x != b.x || a.y != b.y) return false;
    }
    return true;
}

class UinputScenario : public testing::TestWithParam<ScenarioCase> {};

}  // namespace

TEST_P(UinputScenario, DryRunStreamFollowsTheFingers) {
    const ScenarioCase& c = GetParam();
    wren::sim::Scenario scenario;
    ASSERT_TRUE(wren::sim::ScenarioLibrary::find(c.name, &scenario));

    const std::string out = bridge_test::tempPath("events.txt");
    ASSERT_EQ(bridge_test::runWren({"uinput", "--simulate", c.name, "--dry-run", "-o", out}), 0);

    std::vector<bridge_test::EvemuFrame> frames;
    std::string error;
    ASSERT_TRUE(bridge_test::parseEvemu(bridge_test::readFile(out), &frames, &error)) << error;
    const bridge_test::StreamState stream = bridge_test::follow(frames);
    for (const std::string& fault : stream.faults) ADD_FAILURE() << fault;
    EXPECT_FALSE(stream.touch) << "the stream ends with every contact up";

    const std::vector<ExpectedContact> expected = expectedContacts(scenario);
    std::string expectedSlots;
    for (const auto& e : expected) expectedSlots += static_cast<char>('0' + e.slot);
    ASSERT_EQ(expectedSlots, c.slots) << "the table below disagrees with the scenario itself";
    std::string gotSlots;
    for (const auto& contact : stream.contacts) gotSlots += static_cast<char>('0' + contact.slot);
    ASSERT_EQ(gotSlots, c.slots);

    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("contact " + std::to_string(i));
        const bridge_test::Contact& got = stream.contacts[i];
        const wren::sim::Stroke& stroke = *expected[i].stroke;
        EXPECT_EQ(got.trackingId, static_cast<int>(i)) << "a new tracking id per contact";
        const double downS = static_cast<double>(got.downUs) * 1e-6;
        const double upS = static_cast<double>(got.upUs) * 1e-6;
        EXPECT_GE(downS, stroke.downS);
        EXPECT_LE(downS, stroke.downS + kLatencyS);
        EXPECT_GE(upS, stroke.upS);
        EXPECT_LE(upS, stroke.upS + kLatencyS);

        const bool still = isStill(stroke);
        double worst = 0.0;
        double worstSettled = 0.0;
        for (const auto& sample : got.positions) {
            const double t = static_cast<double>(sample.timeUs) * 1e-6;
            // The finger's own truth, so a contact that jumps to the other
            // finger fails here.
            const auto truth = scenario.sample(expected[i].finger, std::min(t, stroke.upS), 0.0);
            const double error = std::hypot(sample.x / kAxis - truth.position.x,
                                            sample.y / kAxis - truth.position.y);
            worst = std::max(worst, error);
            if (t >= downS + kRampS && t <= upS - kRampS) {
                worstSettled = std::max(worstSettled, error);
            }
        }
        EXPECT_LE(worst, kMovingTolerance) << "screen units from the finger's true position";
        if (still) {
            EXPECT_LE(worstSettled, kStillTolerance) << "screen units, still finger, bump settled";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BuiltInScenarios, UinputScenario,
                         testing::Values(ScenarioCase{"tap", "000"}, ScenarioCase{"hold", "0"},
                                         ScenarioCase{"drag", "0"}, ScenarioCase{"circle", "0"},
                                         ScenarioCase{"two-held", "01"},
                                         ScenarioCase{"pinch", "01"}, ScenarioCase{"ghost", "01"},
                                         ScenarioCase{"crossing", "01"},
                                         ScenarioCase{"lift-first", "01"},
                                         ScenarioCase{"calibration", "00000"},
                                         ScenarioCase{"demo", "000010"}),
                         [](const testing::TestParamInfo<ScenarioCase>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(UinputScenarioList, EveryBuiltInScenarioIsCovered) {
    // A scenario added to the simulator should get its expected stream here.
    const std::vector<std::string> covered = {"tap",        "hold",        "drag",  "circle",
                                              "two-held",   "pinch",       "ghost", "crossing",
                                              "lift-first", "calibration", "demo"};
    EXPECT_EQ(wren::sim::ScenarioLibrary::names(), covered);
}

TEST(UinputScenarioList, ScriptTestsCoverEveryBuiltInScenario) {
    // The libinput and real-kernel tests take their list from the build
    // (WREN_BUILTIN_SCENARIOS in tests/bridge/CMakeLists.txt).
    std::vector<std::string> listed;
    std::string all = WREN_BUILTIN_SCENARIOS;
    for (std::size_t at = 0; at <= all.size();) {
        const std::size_t comma = std::min(all.find(',', at), all.size());
        listed.push_back(all.substr(at, comma - at));
        at = comma + 1;
    }
    EXPECT_EQ(listed, wren::sim::ScenarioLibrary::names());
}
