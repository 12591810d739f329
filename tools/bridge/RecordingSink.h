// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "EventSink.h"
#include "KernelEventFilter.h"
#include "RecordingWriter.h"

namespace wren::tools {

// Records what a reader of the device receives: each frame passes the
// kernel's filter (KernelEventFilter) and what is left goes to the writer.
// A frame the kernel would swallow whole is not written at all.
class RecordingSink : public EventSink {
  public:
    // description as UinputDevice::describe gives it; both it and writer stay
    // owned by the caller and must outlive the sink.
    RecordingSink(const libevdev* description, RecordingWriter& writer)
        : filter(description), writer(writer) {}

    bool write(const TouchEvent* events, int count, std::int64_t timeUs,
               std::string* error) override {
        const int delivered = filter.filter(events, count, buffer);
        return delivered == 0 || writer.write(buffer, delivered, timeUs, error);
    }

  private:
    KernelEventFilter filter;
    RecordingWriter& writer;
    TouchEvent buffer[KernelEventFilter::kMaxEvents] = {};
};

}  // namespace wren::tools
