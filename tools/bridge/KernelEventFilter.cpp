// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "KernelEventFilter.h"

#include <libevdev/libevdev.h>
#include <linux/input-event-codes.h>

namespace wren::tools {

// Reduces a stream of input events to the changes a reader would notice, by comparing each axis,
// slot or key event with the value last held for it. The constructor seeds those values from the
// device description; filter() then walks the events, handing all but SYN_REPORT to pass(), which
// leaves axes to passAbs(). The held values carry over between calls, so frames must come in
// order.
KernelEventFilter::KernelEventFilter(const libevdev* description) {
    for (int code = 0; code < kAbsCount; ++code) {
        if (libevdev_has_event_code(description, EV_ABS, static_cast<unsigned>(code)))
            absValue[code] = libevdev_get_abs_info(description, static_cast<unsigned>(code))->value;
    }
    if (libevdev_has_event_code(description, EV_ABS, ABS_MT_SLOT)) {
        const int count = libevdev_get_abs_maximum(description, ABS_MT_SLOT) + 1;
        // A slot maximum of 9 gives 10 slots; the upper bound keeps later indexing inside
        // slotValue.
        slots = count < 0 ? 0 : count > kMaxSlots ? kMaxSlots : count;
    }
    for (auto& slot : slotValue) slot[ABS_MT_TRACKING_ID - kMtFirst] = -1;
    sentSlot = absValue[ABS_MT_SLOT];
    stagedSlot = sentSlot;
}

int KernelEventFilter::filter(const TouchEvent* events, int count, TouchEvent* out) {
    int kept = 0;
    int frameStart = 0;
    for (int i = 0; i < count; ++i) {
        const TouchEvent& e = events[i];
        if (e.type == EV_SYN && e.code == SYN_REPORT) {
            if (kept == frameStart) continue;  // an empty frame reaches no reader
            if (kept < kMaxEvents) out[kept++] = e;
            frameStart = kept;
        } else {
            pass(e, out, &kept);
        }
    }
    return kept;
}

void KernelEventFilter::pass(const TouchEvent& e, TouchEvent* out, int* count) {
    if (e.type == EV_ABS) {
        passAbs(e, out, count);
        return;
    }
    // Any nonzero value counts as down, so an autorepeat value of 2 after a 1 is dropped as a
    // repeat.
    if (e.type == EV_KEY && e.code < kKeyCount) {
        const bool down = e.value != 0;
        if (key[e.code] == down) return;
        key[e.code] = down;
    }
    if (*count < kMaxEvents) out[(*count)++] = e;
}

void KernelEventFilter::passAbs(const TouchEvent& e, TouchEvent* out, int* count) {
    if (e.code >= kAbsCount) return;
    if (e.code == ABS_MT_SLOT) {
        // An out-of-range slot leaves the previous one staged, so stagedSlot remains a valid
        // index.
        if (e.value >= 0 && e.value < slots) stagedSlot = e.value;
        return;
    }
    const bool perSlot = e.code > ABS_MT_SLOT && e.code <= ABS_MT_TOOL_Y && slots > 0;
    int& held = perSlot ? slotValue[stagedSlot][e.code - kMtFirst] : absValue[e.code];
    if (held == e.value) return;
    held = e.value;
    // With slot 0 sent and slot 1 staged, the first changed value emits slot 1 and then itself;
    // later ones follow without a slot event.
    if (perSlot && stagedSlot != sentSlot) {
        sentSlot = stagedSlot;
        if (*count < kMaxEvents) out[(*count)++] = TouchEvent{EV_ABS, ABS_MT_SLOT, sentSlot};
    }
    if (*count < kMaxEvents) out[(*count)++] = e;
}

}  // namespace wren::tools
