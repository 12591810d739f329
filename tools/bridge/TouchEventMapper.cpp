// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "TouchEventMapper.h"

#include <linux/input-event-codes.h>

#include <cmath>

namespace wren::tools {

int TouchEventMapper::scale(float coordinate) {
    // The product of two floats is exact in double, so truncating it gives the
    // same axis value as the library's own multi-touch report.
    const double scaled = static_cast<double>(coordinate) * static_cast<double>(kAxisMax);
    if (!(scaled > 0.0)) {  // also NaN
        return 0;
    }
    if (scaled >= static_cast<double>(kAxisMax)) {
        return kAxisMax;
    }
    return static_cast<int>(scaled);
}

bool TouchEventMapper::isDown(int slot) const {
    return slot >= 0 && slot < kSlots && slots[slot].down;
}

int TouchEventMapper::trackingId(int slot) const {
    return isDown(slot) ? slots[slot].trackingId : -1;
}

int TouchEventMapper::map(const dspOutData& out) {
    const Contact wanted[kSlots] = {
        {out.state1 > 0, scale(out.x1), scale(out.y1)},
        {out.state2 > 0, scale(out.x2), scale(out.y2)},
    };
    return apply(wanted);
}

int TouchEventMapper::releaseAll() {
    const Contact none[kSlots] = {};
    return apply(none);
}

int TouchEventMapper::apply(const Contact (&wanted)[kSlots]) {
    frameEventCount = 0;
    for (int slot = 0; slot < kSlots; ++slot) {
        updateSlot(slot, wanted[slot]);
    }
    updateButtons();
    if (frameEventCount > 0) {
        emit(EV_SYN, SYN_REPORT, 0);
    }
    return frameEventCount;
}

void TouchEventMapper::updateSlot(int slot, const Contact& wanted) {
    Slot& s = slots[slot];
    if (wanted.present && !s.down) {
        selectSlot(slot);
        s.down = true;
        s.trackingId = nextTrackingId;
        nextTrackingId = nextTrackingId == kTrackingIdMax ? 0 : nextTrackingId + 1;
        s.downSequence = ++downCount;
        s.x = wanted.x;
        s.y = wanted.y;
        // A new contact states its position even if it equals the last one of
        // the slot: readers reset a slot when its tracking id changes.
        emit(EV_ABS, ABS_MT_TRACKING_ID, s.trackingId);
        emit(EV_ABS, ABS_MT_POSITION_X, s.x);
        emit(EV_ABS, ABS_MT_POSITION_Y, s.y);
    } else if (wanted.present) {
        if (wanted.x != s.x) {
            selectSlot(slot);
            s.x = wanted.x;
            emit(EV_ABS, ABS_MT_POSITION_X, s.x);
        }
        if (wanted.y != s.y) {
            selectSlot(slot);
            s.y = wanted.y;
            emit(EV_ABS, ABS_MT_POSITION_Y, s.y);
        }
    } else if (s.down) {
        selectSlot(slot);
        s.down = false;
        s.trackingId = -1;
        emit(EV_ABS, ABS_MT_TRACKING_ID, -1);
    }
}

void TouchEventMapper::updateButtons() {
    int contacts = 0;
    for (const Slot& s : slots) {
        contacts += s.down ? 1 : 0;
    }
    const bool touch = contacts > 0;
    if (touch != touchButton) {
        touchButton = touch;
        emit(EV_KEY, BTN_TOUCH, touch ? 1 : 0);
    }
    // Emulation follows BTN_TOUCH and precedes the tool buttons, the order in
    // which the kernel's own MT helpers report them.
    updatePointerEmulation();
    const bool finger = contacts == 1;
    const bool doubleTap = contacts == 2;
    if (finger != toolFinger) {
        toolFinger = finger;
        emit(EV_KEY, BTN_TOOL_FINGER, finger ? 1 : 0);
    }
    if (doubleTap != toolDoubleTap) {
        toolDoubleTap = doubleTap;
        emit(EV_KEY, BTN_TOOL_DOUBLETAP, doubleTap ? 1 : 0);
    }
}

void TouchEventMapper::updatePointerEmulation() {
    const Slot* oldest = nullptr;
    for (const Slot& s : slots) {
        if (s.down && (oldest == nullptr || s.downSequence < oldest->downSequence)) {
            oldest = &s;
        }
    }
    if (oldest == nullptr) {
        return;  // ABS_X/ABS_Y keep the last position, as after a lift on real hardware
    }
    if (!emulationValid || oldest->x != emulatedX) {
        emulatedX = oldest->x;
        emit(EV_ABS, ABS_X, emulatedX);
    }
    if (!emulationValid || oldest->y != emulatedY) {
        emulatedY = oldest->y;
        emit(EV_ABS, ABS_Y, emulatedY);
    }
    emulationValid = true;
}

void TouchEventMapper::selectSlot(int slot) {
    if (slot != currentSlot) {
        currentSlot = slot;
        emit(EV_ABS, ABS_MT_SLOT, slot);
    }
}

void TouchEventMapper::emit(std::uint16_t type, std::uint16_t code, std::int32_t value) {
    // Bounded by construction: at most 4 events per slot, 5 after them and SYN.
    if (frameEventCount < kMaxEventsPerFrame) {
        frameEvents[frameEventCount++] = TouchEvent{type, code, value};
    }
}

}  // namespace wren::tools
