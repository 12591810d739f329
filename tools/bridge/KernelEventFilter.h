// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>

#include "TouchEvent.h"
#include "TouchEventMapper.h"

struct libevdev;

namespace wren::tools {

// What the kernel's input core passes on to the readers of a device for the
// events written to it, so that a recording made without a device (a dry
// run) holds exactly what a reader of the real device would receive. The
// input core keeps the value of every axis, of every multi-touch axis per
// slot and of every key, and:
//   - drops an event whose value equals the one it holds (the device has no
//     fuzz, so only exact repeats go);
//   - holds ABS_MT_SLOT back and sends it only in front of the first value
//     that passes for a slot other than the one last sent (0 at the start);
//   - drops a SYN_REPORT that closes a frame in which nothing passed.
// Slots start with tracking id -1 and every other value 0; axes start at the
// value their absinfo gives.
//
// Fixed storage; filter() never allocates.
class KernelEventFilter {
  public:
    // Room for one frame of the mapper and the slot events it may gain.
    static constexpr int kMaxEvents = 2 * TouchEventMapper::kMaxEventsPerFrame;

    // The state of a freshly created device with the description's axes and
    // slots (see UinputDevice::describe).
    explicit KernelEventFilter(const libevdev* description);

    // Filters count events, whole frames each ending in SYN_REPORT (as the
    // mapper writes them), into out, which holds kMaxEvents; returns how many
    // pass (0 when nothing does). Events beyond kMaxEvents are dropped.
    int filter(const TouchEvent* events, int count, TouchEvent* out);

  private:
    static constexpr int kAbsCount = 0x40;   // ABS_CNT
    static constexpr int kKeyCount = 0x300;  // KEY_CNT
    static constexpr int kMtFirst = 0x2f;    // ABS_MT_SLOT: the multi-touch axes follow
    static constexpr int kMaxSlots = 16;

    void pass(const TouchEvent& event, TouchEvent* out, int* count);
    void passAbs(const TouchEvent& event, TouchEvent* out, int* count);

    int absValue[kAbsCount] = {};
    int slotValue[kMaxSlots][kAbsCount - kMtFirst] = {};
    bool key[kKeyCount] = {};
    int slots = 0;
    int stagedSlot = 0;  // named by the last ABS_MT_SLOT written
    int sentSlot = 0;    // named by the last ABS_MT_SLOT passed on
};

}  // namespace wren::tools
