// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "ScenarioLibrary.h"

#include <utility>

#include "BatteryScenarios.h"

namespace wren::sim {

namespace {

// Scripts artificial touch sequences, each put together on demand by its own small function. Such
// a function starts from base() and then adds one list of strokes per finger, with times in
// seconds from the start of the capture and positions as fractions of the screen. builders() ties
// the functions to the names that names() lists and find() looks up, while the battery's scenarios
// come from their own module and are asked first. Times are written relative to kSettle, so
// changing the settling time moves every touch and duration together.
constexpr double kSettle = ScenarioLibrary::kSettleS;

// The two strengths scale the finger's height on line A and line B separately. Only ghost() passes
// them; the other scenarios get equal strength on both lines.
Stroke stroke(double downS, double upS, std::function<ScreenPoint(double)> path,
              double strengthA = 1.0, double strengthB = 1.0) {
    Stroke s;
    s.downS = downS;
    s.upS = upS;
    s.path = std::move(path);
    s.strengthA = strengthA;
    s.strengthB = strengthB;
    return s;
}

// durationS decides how many frames are rendered, so it must reach past the last lift; the
// scenarios here leave at least 0.5 s after it. senseMode is 1 for the one-finger scripts and 2
// for the two-finger ones, and holds unless the simulator's options set 1 or 2 themselves.
Scenario base(const char* name, const char* description, double durationS, int senseMode) {
    Scenario s;
    s.name = name;
    s.description = description;
    s.durationS = durationS;
    s.senseMode = senseMode;
    return s;
}

Scenario tap() {
    Scenario s = base("tap", "three short taps of 150 ms at different places", kSettle + 3.0, 1);
    const ScreenPoint places[] = {{0.3, 0.3}, {0.7, 0.4}, {0.45, 0.7}};
    std::vector<Stroke> finger;
    for (int i = 0; i < 3; ++i) {
        // The taps land at 4.5, 5.3 and 6.1 s, with 0.65 s without touch between them. They are
        // strokes of one finger, so they share one list; three lists would mean three fingers.
        const double t = kSettle + 0.5 + 0.8 * i;
        finger.push_back(stroke(t, t + 0.15, Scenario::still(places[i])));
    }
    s.fingers.push_back(finger);
    return s;
}

Scenario hold() {
    Scenario s = base("hold", "one finger held still for 3 s", kSettle + 4.0, 1);
    s.fingers.push_back({stroke(kSettle + 0.5, kSettle + 3.5, Scenario::still({0.4, 0.6}))});
    return s;
}

Scenario drag() {
    Scenario s =
        base("drag", "one finger dragged diagonally across the screen in 2 s", kSettle + 4.0, 1);
    const double t0 = kSettle + 0.5;
    // The finger is down from 4.5 to 7.3 s but the line runs from 4.9 to 6.9 s, which leaves 0.4 s
    // of contact before and after the movement.
    s.fingers.push_back(
        {stroke(t0, t0 + 2.8, Scenario::line({0.2, 0.25}, {0.8, 0.75}, t0 + 0.4, t0 + 2.4))});
    return s;
}

Scenario circle() {
    Scenario s =
        base("circle", "one finger drawing a circle of radius 0.25 in 3 s", kSettle + 4.5, 1);
    const double t0 = kSettle + 0.5;
    // Contact begins 0.2 s before the 3 s turn and ends 0.2 s after it, so neither landing nor
    // lifting cuts into the circle.
    s.fingers.push_back(
        {stroke(t0, t0 + 3.4, Scenario::circle({0.5, 0.5}, 0.25, 0.25, t0 + 0.2, 3.0))});
    return s;
}

Scenario twoHeld() {
    Scenario s =
        base("two-held", "two fingers held still, the second landing 0.3 s after the first",
             kSettle + 4.5, 2);
    const double t0 = kSettle + 0.5;
    s.fingers.push_back({stroke(t0, t0 + 3.5, Scenario::still({0.3, 0.35}))});
    s.fingers.push_back({stroke(t0 + 0.3, t0 + 3.5, Scenario::still({0.7, 0.65}))});
    return s;
}

Scenario pinch() {
    Scenario s = base("pinch", "two fingers spreading apart and closing again along the diagonal",
                      kSettle + 5.5, 2);
    const double t0 = kSettle + 0.5;
    // Joins two lines into one path. The opening runs from 5.3 to 6.5 s and the closing from 7.1
    // to 8.3 s; the switch at 6.8 s falls in the pause between them, where both lines stand for
    // the open position and the finger does not jump.
    auto path = [t0](ScreenPoint closed, ScreenPoint open) {
        auto out = Scenario::line(closed, open, t0 + 0.8, t0 + 2.0);
        auto in = Scenario::line(open, closed, t0 + 2.6, t0 + 3.8);
        // Captures by value because the returned function outlives this call; references to out
        // and in would dangle.
        return [=](double t) { return t < t0 + 2.3 ? out(t) : in(t); };
    };
    s.fingers.push_back({stroke(t0, t0 + 4.3, path({0.38, 0.36}, {0.15, 0.15}))});
    s.fingers.push_back({stroke(t0 + 0.3, t0 + 4.3, path({0.62, 0.64}, {0.85, 0.85}))});
    return s;
}

Scenario ghost() {
    Scenario s =
        base("ghost",
             "two fingers whose strength pairing is the ghost: the finger strong on line A is weak "
             "on line B and the other way round",
             kSettle + 4.5, 2);
    const double t0 = kSettle + 0.5;
    // Line A has its strong peak at 0.3 and line B at 0.7 under the identity layout. Pairing
    // strong with strong would therefore report (0.3, 0.7) and (0.7, 0.3), where no finger is. The
    // later landing of the second finger gives a stretch with one unambiguous contact.
    s.fingers.push_back({stroke(t0, t0 + 3.5, Scenario::still({0.3, 0.3}), 1.0, 0.6)});
    s.fingers.push_back({stroke(t0 + 0.4, t0 + 3.5, Scenario::still({0.7, 0.7}), 0.6, 1.0)});
    return s;
}

Scenario crossing() {
    Scenario s =
        base("crossing",
             "two fingers moving in opposite directions along x, passing each other at x = 0.5",
             kSettle + 5.0, 2);
    const double t0 = kSettle + 0.5;
    // Both lines share the window from 5.1 to 7.8 s, so the fingers have the same x halfway, at
    // 6.45 s. Their y stays at 0.3 and 0.7, which keeps them apart on the other axis throughout.
    s.fingers.push_back(
        {stroke(t0, t0 + 3.8, Scenario::line({0.2, 0.3}, {0.8, 0.3}, t0 + 0.6, t0 + 3.3))});
    s.fingers.push_back(
        {stroke(t0 + 0.3, t0 + 3.8, Scenario::line({0.8, 0.7}, {0.2, 0.7}, t0 + 0.6, t0 + 3.3))});
    return s;
}

Scenario liftFirst() {
    // The first finger leaves while the second stays: the pointer emulation
    // (ABS_X/ABS_Y, the one-finger tool) must hand over to the finger that
    // remains, and the remaining contact keep its slot and tracking id.
    Scenario s =
        base("lift-first", "two fingers held still; the first lifts 1.5 s before the second",
             kSettle + 4.5, 2);
    const double t0 = kSettle + 0.5;
    s.fingers.push_back({stroke(t0, t0 + 2.0, Scenario::still({0.3, 0.4}))});
    s.fingers.push_back({stroke(t0 + 0.3, t0 + 3.5, Scenario::still({0.7, 0.6}))});
    return s;
}

Scenario calibration() {
    // The capture needs 101 stable frames (eight frames still on both lines
    // with strong peaks) in the target's quadrant; 8 s per target leaves the
    // host plenty of time, as a person following on-screen targets would.
    Scenario s = base(
        "calibration",
        "a three-point calibration run (top-left, top-right, bottom-left targets held 8 s each), "
        "then two checking touches",
        kSettle + 31.0, 1);
    s.calibrationRun = true;
    const ScreenPoint targets[] = {{0.1, 0.1}, {0.9, 0.1}, {0.1, 0.9}};
    std::vector<Stroke> finger;
    for (int i = 0; i < 3; ++i) {
        // The targets are held from 4 to 12, 13 to 21 and 22 to 30 s. The 1 s gap lifts the finger
        // between targets, and the order must stay the one the description gives.
        const double t = kSettle + 9.0 * i;
        finger.push_back(stroke(t, t + 8.0, Scenario::still(targets[i])));
    }
    // The checking touches, at 31 to 32.5 s and 33 to 34.5 s, lie away from the three targets.
    finger.push_back(stroke(kSettle + 27.0, kSettle + 28.5, Scenario::still({0.3, 0.65})));
    finger.push_back(stroke(kSettle + 29.0, kSettle + 30.5, Scenario::still({0.75, 0.35})));
    s.fingers.push_back(finger);
    return s;
}

Scenario demo() {
    Scenario s = base(
        "demo",
        "a tap, a hold, a drag, then two fingers held and pinched, then a last tap with one finger",
        kSettle + 13.0, 2);
    const double t = kSettle;
    std::vector<Stroke> first;
    first.push_back(stroke(t + 0.5, t + 0.65, Scenario::still({0.3, 0.4})));
    first.push_back(stroke(t + 1.2, t + 2.7, Scenario::still({0.6, 0.55})));
    first.push_back(
        stroke(t + 3.2, t + 5.2, Scenario::line({0.2, 0.75}, {0.8, 0.3}, t + 3.5, t + 4.9)));
    // Both fingers use this one window, 11.2 to 12.6 s, so they move in step although the second
    // lands 0.3 s after the first.
    auto pinchOut = [t](ScreenPoint a, ScreenPoint b) {
        return Scenario::line(a, b, t + 7.2, t + 8.6);
    };
    first.push_back(stroke(t + 6.0, t + 9.5, pinchOut({0.35, 0.4}, {0.2, 0.25})));
    first.push_back(stroke(t + 10.5, t + 10.65, Scenario::still({0.5, 0.5})));
    std::vector<Stroke> second;
    second.push_back(stroke(t + 6.3, t + 9.5, pinchOut({0.65, 0.6}, {0.8, 0.75})));
    s.fingers.push_back(first);
    s.fingers.push_back(second);
    return s;
}

using Builder = Scenario (*)();

// The table's order is the order names() returns. Each key repeats the name given to base():
// find() matches the key, but the capture header prints the scenario's own name, so the two must
// agree. The table holds function pointers, so listing names builds no scenario.
const std::vector<std::pair<const char*, Builder>>& builders() {
    static const std::vector<std::pair<const char*, Builder>> all = {
        {"tap", tap},
        {"hold", hold},
        {"drag", drag},
        {"circle", circle},
        {"two-held", twoHeld},
        {"pinch", pinch},
        {"ghost", ghost},
        {"crossing", crossing},
        {"lift-first", liftFirst},
        {"calibration", calibration},
        {"demo", demo},
    };
    return all;
}

}  // namespace

std::vector<std::string> ScenarioLibrary::names() {
    std::vector<std::string> out;
    for (const auto& entry : builders()) out.push_back(entry.first);
    return out;
}

std::vector<std::string> ScenarioLibrary::batteryNames() {
    return battery::names();
}

std::vector<std::string> ScenarioLibrary::allNames() {
    std::vector<std::string> out = names();
    for (const std::string& name : batteryNames()) out.push_back(name);
    return out;
}

bool ScenarioLibrary::find(const std::string& name, Scenario* scenario) {
    // The battery goes first, so a battery scenario would hide a built-in one of the same name.
    if (battery::find(name, ScreenSize{}, scenario)) return true;
    for (const auto& entry : builders()) {
        if (name == entry.first) {
            // Builds a fresh scenario for the caller; a null pointer turns the call into a plain
            // test for the name.
            if (scenario) *scenario = entry.second();
            return true;
        }
    }
    return false;
}

}  // namespace wren::sim
