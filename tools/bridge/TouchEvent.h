// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>

namespace wren::tools {

// One input event as the kernel's evdev interface carries it: type (EV_*),
// code (ABS_*, BTN_*, SYN_*) and value, without a timestamp; whoever delivers
// the event stamps it.
struct TouchEvent {
    std::uint16_t type = 0;
    std::uint16_t code = 0;
    std::int32_t value = 0;

    bool operator==(const TouchEvent& other) const {
        return type == other.type && code == other.code && value == other.value;
    }
    bool operator!=(const TouchEvent& other) const { return !(*this == other); }
};

}  // namespace wren::tools
