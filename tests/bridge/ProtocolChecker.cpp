// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "ProtocolChecker.h"

#include <linux/input-event-codes.h>

namespace bridge_test {

void ProtocolChecker::fault(const std::string& what) {
    found.push_back(std::to_string(frameTimeUs) + " us: " + what);
}

int ProtocolChecker::live() const {
    return (slots[0].trackingId >= 0 ? 1 : 0) + (slots[1].trackingId >= 0 ? 1 : 0);
}

void ProtocolChecker::feed(std::int64_t timeUs, const wren::tools::TouchEvent& e) {
    if (!frameOpen) {
        if (e.type == EV_SYN && e.code == SYN_REPORT) fault("empty frame");
        frameOpen = true;
        frameTimeUs = timeUs;
        if (timeUs < lastTimeUs) fault("time goes back from " + std::to_string(lastTimeUs) + " us");
    } else if (timeUs != frameTimeUs) {
        fault("time changes within a frame (" + std::to_string(timeUs) + " us)");
    }
    lastTimeUs = timeUs;
    if (e.type == EV_SYN && e.code == SYN_REPORT) {
        endFrame();
    } else if (e.type == EV_ABS) {
        abs(e);
    } else if (e.type == EV_KEY) {
        key(e);
    } else {
        fault("event type " + std::to_string(e.type) + " the device does not have");
    }
}

void ProtocolChecker::abs(const wren::tools::TouchEvent& e) {
    auto inRange = [&](int max) {
        if (e.value < 0 || e.value > max)
            fault("value " + std::to_string(e.value) + " of code " + std::to_string(e.code) +
                  " outside 0.." + std::to_string(max));
    };
    Slot& s = slots[slot];
    switch (e.code) {
        case ABS_MT_SLOT:
            if (e.value < 0 || e.value > 1) {
                fault("slot " + std::to_string(e.value) + " out of range");
                return;
            }
            if (e.value == slot) fault("ABS_MT_SLOT restates slot " + std::to_string(slot));
            if (slotNamedUnused) fault("ABS_MT_SLOT without a value for the slot before it");
            slot = e.value;
            slotNamedUnused = true;
            return;
        case ABS_MT_TRACKING_ID:
            slotNamedUnused = false;
            if (e.value == -1) {
                if (s.trackingId < 0) fault("slot " + std::to_string(slot) + " lifted while up");
                s.previousId = s.trackingId;
                s.trackingId = -1;
                return;
            }
            inRange(trackingIdMax);
            if (s.trackingId >= 0) {
                fault("slot " + std::to_string(slot) + " gets a new tracking id without a lift");
            }
            if (e.value == s.previousId) fault("tracking id reused by the same slot");
            if (slots[1 - slot].trackingId == e.value)
                fault("tracking id of the other live contact");
            s.trackingId = e.value;
            s.downOrder = ++downs;
            ++contactCount;
            return;
        case ABS_MT_POSITION_X:
        case ABS_MT_POSITION_Y: {
            slotNamedUnused = false;
            inRange(axisMax);
            if (s.trackingId < 0)
                fault("position for slot " + std::to_string(slot) + " without a contact");
            int& held = e.code == ABS_MT_POSITION_X ? s.x : s.y;
            if (held == e.value) fault("slot " + std::to_string(slot) + " restates a position");
            held = e.value;
            return;
        }
        case ABS_X:
        case ABS_Y: {
            inRange(axisMax);
            int& held = e.code == ABS_X ? absX : absY;
            if (held == e.value) fault("ABS_X/ABS_Y restated");
            held = e.value;
            return;
        }
        default:
            fault("axis " + std::to_string(e.code) + " the device does not have");
    }
}

void ProtocolChecker::key(const wren::tools::TouchEvent& e) {
    bool* held = e.code == BTN_TOUCH            ? &touch
                 : e.code == BTN_TOOL_FINGER    ? &finger
                 : e.code == BTN_TOOL_DOUBLETAP ? &doubleTap
                                                : nullptr;
    if (held == nullptr) {
        fault("key " + std::to_string(e.code) + " the device does not have");
        return;
    }
    if (e.value != 0 && e.value != 1) fault("key value " + std::to_string(e.value));
    if (*held == (e.value != 0)) fault("key " + std::to_string(e.code) + " restated");
    *held = e.value != 0;
}

void ProtocolChecker::endFrame() {
    if (!frameOpen) return;
    frameOpen = false;
    if (slotNamedUnused) fault("frame ends on ABS_MT_SLOT");
    slotNamedUnused = false;
    const int count = live();
    if (count > mostLive) mostLive = count;
    if (touch != (count > 0))
        fault("BTN_TOUCH " + std::to_string(touch) + " with " + std::to_string(count) +
              " contacts");
    if (finger != (count == 1) || doubleTap != (count == 2))
        fault("tool keys FINGER " + std::to_string(finger) + " DOUBLETAP " +
              std::to_string(doubleTap) + " with " + std::to_string(count) + " contacts");
    const Slot* oldest = nullptr;
    for (const Slot& s : slots)
        if (s.trackingId >= 0 && (oldest == nullptr || s.downOrder < oldest->downOrder))
            oldest = &s;
    if (oldest != nullptr && (absX != oldest->x || absY != oldest->y))
        fault("ABS_X/ABS_Y " + std::to_string(absX) + "/" + std::to_string(absY) +
              " are not the oldest contact's " + std::to_string(oldest->x) + "/" +
              std::to_string(oldest->y));
}

void ProtocolChecker::finish() {
    if (frameOpen) fault("events after the last SYN_REPORT");
    frameOpen = false;
}

}  // namespace bridge_test
