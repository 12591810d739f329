// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "InputOptions.h"

#include <CLI/CLI.hpp>

#include "SerialPort.h"

namespace wren::tools {

// Binds the command-line options of a live input to the fields of InputOptions, and later turns
// those fields into the reader's options. The bindings refer to this object, so it must stay in
// place until the command line has been parsed, and readerOptions reflects the user's choices only
// after that. Values are checked during parsing, so the conversion has no way to report an error.
void InputOptions::addTo(CLI::App& sub) {
    sub.add_option("--baud", baud,
                   "Serial speed in bits per second when the input is a tty (default: keep the "
                   "port's speed)")
        ->check(CLI::Validator(
            [](std::string& text) {
                int value = 0;
                // std::stoi throws both for text that does not start with a number and for a value
                // too large for int. Either becomes a message, since CLI11 takes a non-empty
                // string from a validator as a rejection and an empty one as acceptance.
                try {
                    value = std::stoi(text);
                } catch (...) {
                    return std::string("not a number: ") + text;
                }
                return isSupportedBaud(value)
                           ? std::string()
                           : text +
                                 " is not a serial speed this system can set (for example "
                                 "9600, 115200, 921600, 3000000)";
            },
            "BAUD"));
    sub.add_option("--parity", parity, "Serial parity when the input is a tty: none, even or odd")
        ->capture_default_str()
        ->check(CLI::IsMember({"none", "even", "odd"}));
    sub.add_option("--stop-bits", stopBits, "Serial stop bits when the input is a tty: 1 or 2")
        ->capture_default_str()
        ->check(CLI::IsMember({1, 2}));
    sub.add_option("--frame-gap-us", frameGapUs,
                   "The device pauses at least this long between frames (microseconds; about "
                   "half its idle time): a part of a frame before such a pause is dropped. 0: "
                   "no pause to go by")
        ->capture_default_str()
        ->check(CLI::Range(0L, 10000000L));
    sub.add_option("--resync", resync,
                   "Keep frames aligned from their readings after a lost or extra byte: auto "
                   "(all inputs but regular files), on, off")
        ->capture_default_str()
        ->check(CLI::IsMember({"auto", "on", "off"}));
    sub.add_flag("--verbose", verbose, "Report each realignment of the frames as it happens");
}

// Fields not assigned here, such as reconnect and the retry pauses, keep the defaults of
// FrameReader::Options.
FrameReader::Options InputOptions::readerOptions(const std::string& command) const {
    FrameReader::Options options;
    options.serial.baud = baud;
    // Anything but "even" or "odd" falls to 'n', as anything but "on" or "off" becomes Auto below,
    // so a choice added in addTo needs a branch here too.
    options.serial.parity = parity == "even" ? 'e' : parity == "odd" ? 'o' : 'n';
    options.serial.stopBits = stopBits;
    options.frameGapUs = frameGapUs;
    options.resync = resync == "on"    ? FrameReader::Resync::On
                     : resync == "off" ? FrameReader::Resync::Off
                                       : FrameReader::Resync::Auto;
    options.command = "wren " + command;
    options.verbose = verbose;
    return options;
}

}  // namespace wren::tools
