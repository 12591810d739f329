// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>
#include <string>

#include "TouchEvent.h"

namespace wren::tools {

// Where the bridge delivers each frame's input events: a uinput device, or a
// text stream for a dry run.
class EventSink {
  public:
    virtual ~EventSink() = default;

    // Delivers count events of one frame (the last is the SYN_REPORT). timeUs
    // is the frame's time in microseconds since the start of the run; a sink
    // that stamps events itself ignores it. False with a message in *error
    // (when error is not null) if the events could not be delivered.
    virtual bool write(const TouchEvent* events, int count, std::int64_t timeUs,
                       std::string* error) = 0;
};

}  // namespace wren::tools
