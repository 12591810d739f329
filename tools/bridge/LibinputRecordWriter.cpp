// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "LibinputRecordWriter.h"

#include <libevdev/libevdev.h>
#include <linux/input-event-codes.h>
#include <sys/utsname.h>

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <fstream>

namespace wren::tools {

namespace {

// Prints a device description and then its events as indented YAML, line by line through stdio.
// writeHeader() must run first: it ends on an open events: key, and the list items that write()
// appends are indented to belong to it. write() carries the open-frame flag and the last report
// time from call to call, so frames have to arrive in time order. Strings used as YAML values go
// through quoted(), and codes that libevdev cannot name show up as "?" in the trailing comments.
const char* nameOrUnknown(const char* name) {
    return name != nullptr ? name : "?";
}

// A YAML double-quoted scalar: backslash and quote escaped, control
// characters as \xNN, so that any device name stays one valid string.
std::string quoted(const std::string& text) {
    std::string result = "\"";
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative; without the cast, UTF-8 letters
        // would pass for control characters and be escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            result += '\\';
            result += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            // A newline becomes \x0a: four characters and the terminator, which fit the buffer.
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            result += escaped;
        } else {
            result += c;
        }
    }
    return result + "\"";
}

// The first line of a file, "" when it cannot be read.
std::string firstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    // If the file did not open, this leaves line empty, so callers need no error check of their
    // own.
    std::getline(in, line);
    return line;
}

// "ID:VERSION_ID" from the os-release file, the form libinput's own
// recordings carry; "unknown" without one.
std::string osName() {
    std::ifstream in("/usr/lib/os-release");
    std::string line;
    std::string id;
    std::string version;
    auto value = [](const std::string& l, std::size_t from) {
        std::string v = l.substr(from);
        // Strips the first and last character when the value opens with a quote, so "12" becomes
        // 12. The size test keeps size() - 2 from wrapping around on a lone quote.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'')) v = v.substr(1, v.size() - 2);
        return v;
    };
    while (std::getline(in, line)) {
        // Searching backwards from position 0 can match only at the start of the line, so
        // VERSION_ID= is not mistaken for ID=.
        if (line.rfind("ID=", 0) == 0) id = value(line, 3);
        if (line.rfind("VERSION_ID=", 0) == 0) version = value(line, 11);
    }
    return id.empty() ? "unknown" : id + ":" + version;
}

}  // namespace

bool LibinputRecordWriter::writeHeader(const libevdev* device, const std::string& node,
                                       std::string* error) {
    std::fputs("# libinput record\n", out);
    if (node.empty()) {
        std::fputs(
            "# Written by wren uinput --dry-run: the events a reader of this device would\n"
            "# receive; no device was created.\n",
            out);
    } else {
        std::fputs("# Written by wren uinput while it drove the device.\n", out);
    }
    std::fputs("version: 1\nndevices: 1\n", out);
    // Not written by libinput: say so where its version would be.
    std::fputs("libinput:\n  version: \"none (wren uinput)\"\n  git: \"unknown\"\n", out);
    writeSystem();
    // An empty node is written as "", which keeps the key present with a string value.
    std::fprintf(out, "devices:\n- node: %s\n", quoted(node).c_str());
    writeEvdev(device);
    std::fputs(
        "  hid: []\n"
        "  udev:\n"
        "    properties:\n"
        "    - ID_INPUT=1\n"
        "    - ID_INPUT_TOUCHSCREEN=1\n"
        "  quirks: []\n"
        "  events:\n",
        out);
    // Nothing is flushed here, so a failure of output still held in the stdio buffer surfaces only
    // in a later write().
    return check(out, error);
}

void LibinputRecordWriter::writeSystem() {
    utsname uts{};
    // A failed uname() costs only the kernel name; the recording goes on.
    const std::string kernel = ::uname(&uts) == 0 ? uts.release : "unknown";
    std::fprintf(out, "system:\n  os: %s\n  kernel: %s\n  dmi: %s\n", quoted(osName()).c_str(),
                 quoted(kernel).c_str(), quoted(firstLine("/sys/class/dmi/id/modalias")).c_str());
}

void LibinputRecordWriter::writeEvdev(const libevdev* device) {
    const input_absinfo* x = libevdev_get_abs_info(device, ABS_X);
    const input_absinfo* y = libevdev_get_abs_info(device, ABS_Y);
    std::fprintf(out, "  evdev:\n    # Name: %s\n", libevdev_get_name(device));
    std::fprintf(out, "    # ID: bus %#04x vendor %#06x product %#06x version %#06x\n",
                 libevdev_get_id_bustype(device), libevdev_get_id_vendor(device),
                 libevdev_get_id_product(device), libevdev_get_id_version(device));
    // Resolution is in units per millimetre, so a range of 0 to 4000 at 40 gives 100 mm. Requiring
    // it to be positive also rules out a division by zero.
    if (x != nullptr && y != nullptr && x->resolution > 0 && y->resolution > 0) {
        std::fprintf(out, "    # Size in mm: %dx%d\n", (x->maximum - x->minimum) / x->resolution,
                     (y->maximum - y->minimum) / y->resolution);
    } else {
        std::fputs("    # Size in mm: unknown, no resolution\n", out);
    }
    std::fprintf(out, "    name: %s\n", quoted(libevdev_get_name(device)).c_str());
    std::fprintf(out, "    id: [%u, %u, %u, %u]\n", libevdev_get_id_bustype(device),
                 libevdev_get_id_vendor(device), libevdev_get_id_product(device),
                 libevdev_get_id_version(device));
    std::fputs("    codes:\n", out);
    for (unsigned int type = 0; type <= EV_MAX; ++type) {
        if (!libevdev_has_event_type(device, type)) continue;
        std::fprintf(out, "      %u: [", type);
        // libevdev answers -1 for a type without a known code range; kept signed, that skips the
        // loop below and the list prints as [].
        const int max = libevdev_event_type_get_max(type);
        // Empty before the first code and ", " after it, so codes 0, 1 and 5 print as [0, 1, 5].
        const char* separator = "";
        for (int code = 0; code <= max; ++code) {
            if (!libevdev_has_event_code(device, type, static_cast<unsigned int>(code))) continue;
            std::fprintf(out, "%s%d", separator, code);
            separator = ", ";
        }
        std::fprintf(out, "] # %s\n", nameOrUnknown(libevdev_event_type_get_name(type)));
    }
    std::fputs("    absinfo:\n", out);
    for (unsigned int code = 0; code <= ABS_MAX; ++code) {
        // Must come before the lookup: libevdev returns null for an axis the device lacks, and the
        // result is dereferenced unchecked.
        if (!libevdev_has_event_code(device, EV_ABS, code)) continue;
        const input_absinfo* abs = libevdev_get_abs_info(device, code);
        std::fprintf(out, "      %u: [%d, %d, %d, %d, %d] # %s\n", code, abs->minimum, abs->maximum,
                     abs->fuzz, abs->flat, abs->resolution,
                     nameOrUnknown(libevdev_event_code_get_name(EV_ABS, code)));
    }
    std::fputs("    properties: [", out);
    const char* separator = "";
    for (unsigned int prop = 0; prop <= INPUT_PROP_MAX; ++prop) {
        if (!libevdev_has_property(device, prop)) continue;
        std::fprintf(out, "%s%u", separator, prop);
        separator = ", ";
    }
    std::fputs("]\n", out);
}

bool LibinputRecordWriter::write(const TouchEvent* events, int count, std::int64_t timeUs,
                                 std::string* error) {
    // A negative time would give a negative remainder below, and so a negative microsecond field.
    if (timeUs < 0) {
        timeUs = 0;
    }
    // 12345678 splits into 12 seconds and 345678 microseconds; all events of one call share this
    // stamp.
    const std::int64_t seconds = timeUs / 1000000;
    const std::int64_t micros = timeUs % 1000000;
    for (int i = 0; i < count; ++i) {
        const TouchEvent& e = events[i];
        // The entry is opened by the first event rather than ahead of the loop, so a call without
        // events adds no empty entry, and a frame spread over two calls stays one entry.
        if (!frameOpen) {
            std::fputs("  - evdev:\n", out);
            frameOpen = true;
        }
        std::fprintf(out, "    - [%3" PRId64 ", %6" PRId64 ", %3u, %3u, %7d] # ", seconds, micros,
                     static_cast<unsigned>(e.type), static_cast<unsigned>(e.code),
                     static_cast<int>(e.value));
        if (e.type == EV_SYN && e.code == SYN_REPORT) {
            // The interval is cut to whole milliseconds: 8333 microseconds after the previous
            // report prints as +8ms. The first report counts from 0, the start of the run.
            std::fprintf(out, "------------ SYN_REPORT (%d) ---------- %+" PRId64 "ms\n",
                         static_cast<int>(e.value), (timeUs - previousReportUs) / 1000);
            previousReportUs = timeUs;
            frameOpen = false;
        } else {
            std::fprintf(out, "%s / %-20s %d\n",
                         nameOrUnknown(libevdev_event_type_get_name(e.type)),
                         nameOrUnknown(libevdev_event_code_get_name(e.type, e.code)),
                         static_cast<int>(e.value));
        }
    }
    // Pushes the frame out before check() looks at the stream, so that a full disk or closed pipe
    // is reported for this frame and not some frames later.
    std::fflush(out);
    return check(out, error);
}

}  // namespace wren::tools
