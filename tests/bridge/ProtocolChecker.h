// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TouchEvent.h"

namespace bridge_test {

// Checks a stream of events, as a reader of the bridge's device receives
// them, against the rules of multi-touch protocol B for a two-slot direct
// touchscreen with pointer emulation:
//   - every frame ends with SYN_REPORT, and no frame is empty;
//   - events of one frame share a time, and time never goes back;
//   - ABS_MT_SLOT names a slot in range, and values for a slot without a
//     contact can only start one (so a missing slot switch shows);
//   - a contact starts with a tracking id that no live contact has and that
//     differs from the slot's previous one, and ends with -1;
//   - values lie within the axes' ranges;
//   - BTN_TOUCH is 1 exactly while a contact is live; BTN_TOOL_FINGER and
//     BTN_TOOL_DOUBLETAP match the number of contacts, never both;
//   - ABS_X/ABS_Y equal the position of the oldest live contact;
//   - no value is restated (the kernel drops those, so a stream with one is
//     not what a reader gets).
// The device starts as the kernel creates it: slot 0 named, every slot
// without contact, every value 0.
class ProtocolChecker {
  public:
    ProtocolChecker(int axisMax, int trackingIdMax)
        : axisMax(axisMax), trackingIdMax(trackingIdMax) {}

    void feed(std::int64_t timeUs, const wren::tools::TouchEvent& event);
    // Call after the last event: an unterminated frame is a fault.
    void finish();

    // One line per fault, "<time> us: <what>"; empty when the stream is sound.
    const std::vector<std::string>& faults() const { return found; }
    // Contacts seen start to end, and the most live at once.
    int contacts() const { return contactCount; }
    int maxLive() const { return mostLive; }

  private:
    struct Slot {
        int trackingId = -1;
        int previousId = -1;
        int x = 0;
        int y = 0;
        std::uint64_t downOrder = 0;
    };

    void endFrame();
    void abs(const wren::tools::TouchEvent& event);
    void key(const wren::tools::TouchEvent& event);
    void fault(const std::string& what);
    int live() const;

    int axisMax;
    int trackingIdMax;
    Slot slots[2];
    int slot = 0;
    int absX = 0;
    int absY = 0;
    bool touch = false;
    bool finger = false;
    bool doubleTap = false;
    bool frameOpen = false;
    bool slotNamedUnused = false;
    std::int64_t frameTimeUs = -1;
    std::int64_t lastTimeUs = -1;
    std::uint64_t downs = 0;
    int contactCount = 0;
    int mostLive = 0;
    std::vector<std::string> found;
};

}  // namespace bridge_test
