// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>

#include <wren/dspOutData.h>
#include "TouchEvent.h"

namespace wren::tools {

// Turns the library's output record, frame by frame, into Linux multi-touch
// (protocol type B) events for a device with two slots.
//
// Slot 0 follows pointer 1 (x1, y1, state1), slot 1 pointer 2. A pointer is a
// contact while its state is above 0: that is where the library itself counts
// a touch for the host (a state-1 touch is not yet firm, but it is already a
// finger on the glass, and lifting the contact until it firms up would make a
// light drag stutter). Pressure is not reported.
//
// Per slot a contact goes down (a new tracking id and its position), moves
// (only the axes whose value changed) and goes up (tracking id -1). After the
// slots come BTN_TOUCH (any contact), ABS_X/ABS_Y (the position of the oldest
// contact, the pointer emulation the kernel's MT helpers also give) and
// BTN_TOOL_FINGER / BTN_TOOL_DOUBLETAP (one or two contacts); each only when
// its value changes. A frame that changes anything ends in one SYN_REPORT; a
// frame that changes nothing gives no events at all.
//
// Coordinates are scaled to 0..32767 as x * 32767 truncated toward zero, then
// clamped into the axis range; a NaN reads as 0. ABS_MT_SLOT is sent whenever
// the slot differs from the one last named, including before the first slot
// event, so a stream read on its own never depends on the device's slot.
// Tracking ids start at 0 and count up by one per contact down, wrapping
// after 65535.
//
// Fixed storage; map() and releaseAll() never allocate.
class TouchEventMapper {
  public:
    static constexpr int kSlots = 2;
    static constexpr int kAxisMax = 32767;         // ABS_X/Y and ABS_MT_POSITION_X/Y span 0..32767
    static constexpr int kTrackingIdMax = 65535;   // ABS_MT_TRACKING_ID spans 0..65535
    static constexpr int kMaxEventsPerFrame = 16;  // 2 slots x 4, 5 emulation/button events, SYN

    // Computes the events that take the device from the last frame's contacts
    // to those of out. Returns their number (0 when nothing changed); they stay
    // readable through events() until the next call.
    int map(const dspOutData& out);

    // Lifts every contact that is down and clears the buttons, as on shutdown.
    // Returns the number of events (0 when nothing was down). Afterwards the
    // mapper is up on both slots and map() may be called again.
    int releaseAll();

    const TouchEvent* events() const { return frameEvents; }
    int eventCount() const { return frameEventCount; }

    // True while slot 0 or 1 has a contact down; false for any other slot.
    bool isDown(int slot) const;
    // Tracking id of the contact in the slot, -1 when up or for any other slot.
    int trackingId(int slot) const;

    // The axis value for a normalised screen coordinate (see the class comment).
    static int scale(float coordinate);

  private:
    struct Contact {
        bool present = false;
        int x = 0;  // axis units
        int y = 0;
    };
    struct Slot {
        bool down = false;
        int trackingId = -1;
        int x = 0;  // last position sent, axis units
        int y = 0;
        std::uint64_t downSequence = 0;  // orders contacts by when they went down
    };

    int apply(const Contact (&wanted)[kSlots]);
    void updateSlot(int slot, const Contact& wanted);
    void updateButtons();
    void updatePointerEmulation();
    void selectSlot(int slot);
    void emit(std::uint16_t type, std::uint16_t code, std::int32_t value);

    Slot slots[kSlots] = {};
    int currentSlot = -1;  // slot last named with ABS_MT_SLOT, -1 before the first
    int nextTrackingId = 0;
    std::uint64_t downCount = 0;
    bool touchButton = false;  // BTN_TOUCH as last sent
    bool toolFinger = false;   // BTN_TOOL_FINGER as last sent
    bool toolDoubleTap = false;
    bool emulationValid = false;  // ABS_X/ABS_Y sent at least once
    int emulatedX = 0;
    int emulatedY = 0;
    TouchEvent frameEvents[kMaxEventsPerFrame] = {};
    int frameEventCount = 0;
};

}  // namespace wren::tools
