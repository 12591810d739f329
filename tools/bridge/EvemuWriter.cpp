// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "EvemuWriter.h"

#include <libevdev/libevdev.h>
#include <linux/input-event-codes.h>

#include <cerrno>
#include <cinttypes>
#include <cstring>

#include "TouchEventMapper.h"

namespace wren::tools {

namespace {

const char* nameOrUnknown(const char* name) {
    return name != nullptr ? name : "?";
}

}  // namespace

std::string EvemuWriter::formatEvent(const TouchEvent& event, std::int64_t timeUs,
                                     std::int64_t previousReportUs) {
    if (timeUs < 0) {
        timeUs = 0;
    }
    char line[160];
    const int head = std::snprintf(
        line, sizeof line, "E: %" PRId64 ".%06" PRId64 " %04x %04x %04d\t", timeUs / 1000000,
        timeUs % 1000000, event.type, event.code, static_cast<int>(event.value));
    const std::size_t at = head > 0 ? static_cast<std::size_t>(head) : 0;
    if (event.type == EV_SYN && event.code == SYN_REPORT) {
        std::snprintf(line + at, sizeof line - at,
                      "# ------------ SYN_REPORT (%d) ---------- +%" PRId64 "ms",
                      static_cast<int>(event.value), (timeUs - previousReportUs) / 1000);
    } else {
        std::snprintf(line + at, sizeof line - at, "# %s / %-20s %d",
                      nameOrUnknown(libevdev_event_type_get_name(event.type)),
                      nameOrUnknown(libevdev_event_code_get_name(event.type, event.code)),
                      static_cast<int>(event.value));
    }
    return line;
}

bool EvemuWriter::writeHeader(const char* deviceName, std::string* error) {
    std::fprintf(out,
                 "# Event stream of the touch device \"%s\" (dry run, no device created).\n"
                 "# Multi-touch protocol B, 2 slots, INPUT_PROP_DIRECT,\n"
                 "# ABS_X/ABS_Y and ABS_MT_POSITION_X/Y 0..%d, ABS_MT_TRACKING_ID 0..%d,\n"
                 "# BTN_TOUCH, BTN_TOOL_FINGER, BTN_TOOL_DOUBLETAP.\n",
                 deviceName, TouchEventMapper::kAxisMax, TouchEventMapper::kTrackingIdMax);
    return check(error);
}

bool EvemuWriter::write(const TouchEvent* events, int count, std::int64_t timeUs,
                        std::string* error) {
    for (int i = 0; i < count; ++i) {
        const std::string line = formatEvent(events[i], timeUs, previousReportUs);
        std::fputs(line.c_str(), out);
        std::fputc('\n', out);
        if (events[i].type == EV_SYN && events[i].code == SYN_REPORT) {
            previousReportUs = timeUs;
        }
    }
    // One flush per frame, so that a reader at the other end of a pipe sees
    // each frame as it happens.
    std::fflush(out);
    return check(error);
}

bool EvemuWriter::check(std::string* error) {
    if (std::ferror(out) == 0) {
        return true;
    }
    if (error != nullptr) {
        *error = std::string("cannot write the event stream: ") + std::strerror(errno);
    }
    return false;
}

}  // namespace wren::tools
