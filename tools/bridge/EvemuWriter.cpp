// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "EvemuWriter.h"

#include <libevdev/libevdev.h>
#include <linux/input-event-codes.h>

#include <cerrno>
#include <cinttypes>
#include <cstring>

namespace wren::tools {

namespace {

// Writes a libevdev device and its events as EVEMU text. The header comes first and once: version
// line, readable comments, name and ids, capability bits, then axis ranges. After it, each call to
// write adds one frame's events and flushes them. The time of the last SYN_REPORT is carried from
// frame to frame, so that each report line can show the gap since the one before.
const char* nameOrUnknown(const char* name) {
    return name != nullptr ? name : "?";
}

}  // namespace

// Builds one line without its newline: the fields of the event, a tab, then a readable comment. At
// 1234567 us the time reads 1.234567; with the previous report at 1220000 us a SYN_REPORT shows
// +14ms, as the division drops the remainder.
std::string EvemuWriter::formatEvent(const TouchEvent& event, std::int64_t timeUs,
                                     std::int64_t previousReportUs) {
    // Division and remainder of a negative time would both carry a minus sign and garble the
    // seconds.fraction form.
    if (timeUs < 0) {
        timeUs = 0;
    }
    char line[160];
    const int head = std::snprintf(
        line, sizeof line, "E: %" PRId64 ".%06" PRId64 " %04x %04x %04d\t", timeUs / 1000000,
        timeUs % 1000000, event.type, event.code, static_cast<int>(event.value));
    // snprintf returns a negative value on failure, which must not become an offset into the
    // buffer.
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

// Has to run before the first write, since event lines ahead of it would displace the version
// line. An empty node selects the dry-run wording in the comments.
bool EvemuWriter::writeHeader(const libevdev* device, const std::string& node, std::string* error) {
    // Readers take the format version from the first line only: anything
    // above it makes them read the file as the oldest format.
    std::fputs("# EVEMU 1.3\n", out);
    writeComments(device, node);
    std::fprintf(out, "N: %s\n", libevdev_get_name(device));
    std::fprintf(out, "I: %04x %04x %04x %04x\n", libevdev_get_id_bustype(device),
                 libevdev_get_id_vendor(device), libevdev_get_id_product(device),
                 libevdev_get_id_version(device));
    writeBits(device);
    for (unsigned int code = 0; code <= ABS_MAX; ++code) {
        // Only axes the device has get a line, and only for those does libevdev return an absinfo
        // to read from.
        if (!libevdev_has_event_code(device, EV_ABS, code)) continue;
        const input_absinfo* abs = libevdev_get_abs_info(device, code);
        std::fprintf(out, "A: %02x %d %d %d %d %d\n", code, abs->minimum, abs->maximum, abs->fuzz,
                     abs->flat, abs->resolution);
    }
    return check(out, error);
}

void EvemuWriter::writeComments(const libevdev* device, const std::string& node) {
    if (node.empty()) {
        std::fputs(
            "# Written by wren uinput --dry-run: the events a reader of this device would\n"
            "# receive; no device was created.\n",
            out);
    } else {
        std::fprintf(out, "# Written by wren uinput: the events sent to %s.\n", node.c_str());
    }
    std::fprintf(out, "# Input device name: \"%s\"\n", libevdev_get_name(device));
    std::fprintf(out, "# Input device ID: bus %#04x vendor %#06x product %#06x version %#06x\n",
                 libevdev_get_id_bustype(device), libevdev_get_id_vendor(device),
                 libevdev_get_id_product(device), libevdev_get_id_version(device));
    std::fputs("# Supported events:\n", out);
    // Starts at 1 because type 0 is EV_SYN, which is left out of this list.
    for (unsigned int type = 1; type <= EV_MAX; ++type) {
        if (!libevdev_has_event_type(device, type)) continue;
        std::fprintf(out, "#   Event type %u (%s)\n", type,
                     nameOrUnknown(libevdev_event_type_get_name(type)));
        // libevdev gives -1 for a type without a known largest code. The signed loop below then
        // does not run; an unsigned comparison would turn -1 into a huge limit.
        const int max = libevdev_event_type_get_max(type);
        for (int code = 0; code <= max; ++code) {
            const unsigned int c = static_cast<unsigned int>(code);
            if (!libevdev_has_event_code(device, type, c)) continue;
            std::fprintf(out, "#     Event code %d (%s)\n", code,
                         nameOrUnknown(libevdev_event_code_get_name(type, c)));
            if (type == EV_ABS) {
                const input_absinfo* abs = libevdev_get_abs_info(device, c);
                std::fprintf(out,
                             "#       Value %6d  Min %6d  Max %6d  Fuzz %d  Flat %d  "
                             "Resolution %d\n",
                             abs->value, abs->minimum, abs->maximum, abs->fuzz, abs->flat,
                             abs->resolution);
            }
        }
    }
    std::fputs("# Properties:\n", out);
    for (unsigned int prop = 0; prop <= INPUT_PROP_MAX; ++prop) {
        if (libevdev_has_property(device, prop))
            std::fprintf(out, "#   Property %u (%s)\n", prop,
                         nameOrUnknown(libevdev_property_get_name(prop)));
    }
}

void EvemuWriter::writeBits(const libevdev* device) {
    // The bytes the kernel answers a bit query with: whole longs up to the
    // type's largest code (INPUT_PROP_MAX for the properties). Lines carry 8
    // bytes, so the text is the same for 32- and 64-bit kernels.
    struct Mask {
        int type;  // -1: the properties
        int maxCode;
    };
    static const Mask masks[] = {{-1, INPUT_PROP_MAX}, {EV_SYN, EV_MAX},  {EV_KEY, KEY_MAX},
                                 {EV_REL, REL_MAX},    {EV_ABS, ABS_MAX}, {EV_MSC, MSC_MAX},
                                 {EV_SW, SW_MAX},      {EV_LED, LED_MAX}, {EV_SND, SND_MAX},
                                 {EV_REP, REP_MAX},    {EV_FF, FF_MAX}};
    for (const Mask& mask : masks) {
        // Rounds maxCode + 1 bits up to whole groups of 64. KEY_MAX is 767, so (767 + 64) / 64 =
        // 12 groups, 96 bytes on 12 lines; ABS_MAX is 63 and gives 8 bytes on one line.
        const int bytes = (mask.maxCode + 64) / 64 * 8;
        for (int line = 0; line < bytes; line += 8) {
            if (mask.type < 0) {
                std::fputs("P:", out);
            } else {
                std::fprintf(out, "B: %02x", mask.type);
            }
            for (int byte = line; byte < line + 8; ++byte) {
                unsigned int bits = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    // Codes past maxCode are asked for too when a mask is padded to 64 bits;
                    // libevdev answers 0 for them, which leaves the padding clear.
                    const unsigned int code = static_cast<unsigned int>(byte * 8 + bit);
                    bool set = false;
                    if (mask.type < 0) {
                        set = libevdev_has_property(device, code) != 0;
                    } else if (mask.type == EV_SYN) {
                        // The device's event types; EV_SYN is always one.
                        set = code == EV_SYN || libevdev_has_event_type(device, code) != 0;
                    } else {
                        set = libevdev_has_event_code(device, static_cast<unsigned int>(mask.type),
                                                      code) != 0;
                    }
                    // The lowest code of a byte goes into its lowest bit. BTN_TOUCH is 330 = 41 *
                    // 8 + 2, so it shows as 04 in byte 41, the second byte of the sixth EV_KEY
                    // line.
                    bits |= (set ? 1u : 0u) << bit;
                }
                std::fprintf(out, " %02x", bits);
            }
            std::fputc('\n', out);
        }
    }
}

// All events of a call get the same time, so a call should carry one frame. With a count of 0 it
// writes no line but still flushes and checks the stream.
bool EvemuWriter::write(const TouchEvent* events, int count, std::int64_t timeUs,
                        std::string* error) {
    for (int i = 0; i < count; ++i) {
        const std::string line = formatEvent(events[i], timeUs, previousReportUs);
        std::fputs(line.c_str(), out);
        std::fputc('\n', out);
        // Updated after the line is formatted; done earlier, each report would measure the gap to
        // itself and show +0ms.
        if (events[i].type == EV_SYN && events[i].code == SYN_REPORT) {
            previousReportUs = timeUs;
        }
    }
    // One flush per frame, so that a reader at the other end of a pipe sees
    // each frame as it happens.
    std::fflush(out);
    // Called after the flush because buffered text can fail to reach the file only then.
    return check(out, error);
}

}  // namespace wren::tools
