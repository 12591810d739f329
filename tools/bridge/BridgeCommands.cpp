// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "BridgeCommands.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <stdexcept>
#include <string>

#include "CalibrateCommand.h"
#include "UinputCommand.h"
#include "UinputDevice.h"

namespace {

// "WIDTHxHEIGHT" in millimetres, each a positive number up to the largest
// side the axes can describe.
void parseScreenSize(const std::string& text, wren::tools::DeviceOptions* device) {
    // For "476x268" the separator is at 3 and the text is 7 long, so a full parse must use 3
    // characters on the left and 7 - 3 - 1 = 3 on the right.
    const std::size_t x = text.find_first_of("xX");
    double width = 0.0;
    double height = 0.0;
    std::size_t usedWidth = 0;
    std::size_t usedHeight = 0;
    // The npos test has to stay: npos is above 0 and npos + 1 wraps to 0, so the other two tests
    // alone would let text without a separator through. They turn away an empty side, as in "x268"
    // or "476x".
    bool parsed = x != std::string::npos && x > 0 && x + 1 < text.size();
    // std::stod throws both for text that is no number and for one out of double's range; catching
    // either here gives every bad size the same message below.
    try {
        if (parsed) {
            width = std::stod(text.substr(0, x), &usedWidth);
            height = std::stod(text.substr(x + 1), &usedHeight);
        }
    } catch (const std::exception&) {
        parsed = false;
    }
    // std::stod stops quietly at the first character it cannot use, so the counts catch trailing
    // text: "476mmx268" uses 3 characters where the separator is at 5.
    parsed = parsed && usedWidth == x && usedHeight == text.size() - x - 1;
    const double limit = wren::tools::UinputDevice::kMaxScreenMm;
    // The ranges are tested in negated form because std::stod also accepts "nan", for which every
    // comparison is false; a plain "width <= 0 || width > limit" would let it pass.
    if (!parsed || !(width > 0.0 && width <= limit) || !(height > 0.0 && height <= limit)) {
        throw CLI::ValidationError("--screen-mm",
                                   "expected WIDTHxHEIGHT in millimetres, each above "
                                   "0 and at most 32767, not '" +
                                       text + "'");
    }
    // Stored only once both sides have passed, so a refused size leaves the device options as they
    // were.
    device->widthMm = width;
    device->heightMm = height;
}

// Where frames come from, alike for both commands: --input, the command's own
// --simulate (made by addSimulate, exclusive with --input) and --frame-size,
// in that order for the help.
template <typename AddSimulate>
void addInputOptions(CLI::App& sub, std::string* input, int* frameSize, AddSimulate addSimulate) {
    CLI::Option* option = sub.add_option("--input", *input,
                                         "Where frames come from: a device node, FIFO, file, or "
                                         "- for standard input");
    // addSimulate runs at this point, after --input exists, and must return the option it added.
    // This rules out giving both; giving neither is left to the command itself.
    option->excludes(addSimulate());
    // Only a coarse bound, since the settings are not read yet; BridgeSession compares the size
    // with MaxSize later. A typed 0 is refused here, as the session takes 0 to mean that no size
    // was given.
    sub.add_option("--frame-size", *frameSize,
                   "Bytes per input frame; must fit MaxSize of the settings (the "
                   "message on a mismatch says which size does)")
        ->check(CLI::Range(1, 4096));
}

void registerUinput(CLI::App& app, wren::tools::SubcommandList& commands) {
    // CLI11 keeps references to these fields and fills them when it parses, after this function
    // has returned. The shared pointer copied into the callbacks and the command's action keeps
    // them alive until then.
    auto options = std::make_shared<wren::tools::UinputOptions>();
    CLI::App* sub = app.add_subcommand(
        "uinput",
        "Run the library on frames from a touch frame's device node, FIFO or standard input and "
        "drive a Linux multi-touch device (uinput, two slots) with the result");
    addInputOptions(*sub, &options->input, &options->frameSize, [&] {
        return sub->add_option("--simulate", options->scenario,
                               "Take frames from a built-in simulator scenario instead "
                               "(its timestamps drive the library's clock; a real device "
                               "gets its frames at the scenario's own speed)");
    });
    // Excluding by name looks the options up at once and throws when one is missing, so this must
    // come after addInputOptions has added --input and --simulate.
    sub->add_option("--capture", options->capture,
                    "Take frames from a capture file instead, paced by its timestamps, with the "
                    "settings it stores (unless --config or --set say otherwise)")
        ->excludes("--input")
        ->excludes("--simulate");
    sub->add_flag("--fast", options->fast,
                  "With --capture: as fast as possible; the library's clock still follows the "
                  "timestamps");
    sub->add_option("--sense-mode", options->senseMode,
                    "1 single touch, 2 two fingers (default: 2, which the device's two slots "
                    "need; with --simulate the scenario's own). Use 1 only for a single-touch "
                    "frame: with two fingers it reports one pointer that jumps between them")
        ->check(CLI::IsMember({1, 2}));
    sub->add_option("--config", options->config,
                    "Settings file (default: WREN_CONFIG, then /etc/wrenconfig.ini; a temporary "
                    "file with --simulate)");
    sub->add_flag("--dry-run", options->dryRun,
                  "Create no device: write a recording of the device and of the events its "
                  "readers would receive (evemu-device and evemu-play read it)");
    sub->add_option("-o,--output", options->output,
                    "With --dry-run: file for the recording (default: standard output)");
    sub->add_option("--record-events", options->recordEvents,
                    "With a device: also write a recording of the events it delivers to FILE");
    sub->add_option_function<std::string>(
           "--format",
           [options](const std::string& format) {
               // The IsMember check runs before this callback, so anything other than "libinput"
               // here is "evemu".
               options->format = format == "libinput" ? wren::tools::RecordingFormat::Libinput
                                                      : wren::tools::RecordingFormat::Evemu;
           },
           "Format of the recording: evemu (evemu 1.3, the default) or libinput (the YAML of "
           "libinput record, for libinput replay and libinput analyze)")
        ->check(CLI::IsMember({"evemu", "libinput"}));
    sub->add_option("--name", options->device.name,
                    "Name of the device (default: \"wren touchscreen\")");
    // Parsed while the command line is read, so a malformed size is reported as an error of this
    // option before the command starts.
    sub->add_option_function<std::string>(
           "--screen-mm",
           [options](const std::string& size) { parseScreenSize(size, &options->device); },
           "Visible screen size in millimetres, WIDTHxHEIGHT (e.g. 476x268): gives the axes "
           "their resolution, from which libinput knows the physical size (default: unknown, "
           "resolution 0)")
        ->type_name("WxH");
    options->memory.addTo(*sub);
    options->reading.addTo(*sub);
    // Nothing runs during registration; the action reads the options when it is called, and its
    // result is the exit code.
    commands.push_back({sub, [options] { return wren::tools::runUinput(*options); }});
}

// Registers like registerUinput, with options of its own shared by the parser and the action.
// runCalibrate checks what depends on several options together, such as having exactly one frame
// source.
void registerCalibrate(CLI::App& app, wren::tools::SubcommandList& commands) {
    auto options = std::make_shared<wren::tools::CalibrateOptions>();
    CLI::App* sub = app.add_subcommand(
        "calibrate",
        "Run the three-point calibration (top left, top right, bottom left) and store the "
        "references in the settings file");
    addInputOptions(*sub, &options->input, &options->frameSize, [&] {
        return sub->add_flag("--simulate", options->simulate,
                             "Run against the simulator's calibration scenario");
    });
    sub->add_option("--config", options->config,
                    "Settings file to calibrate (default: WREN_CONFIG, then /etc/wrenconfig.ini; "
                    "a temporary file with --simulate)");
    // Kept as text, unlike in uinput: runCalibrate parses it and returns 2 when it is malformed.
    sub->add_option("--screen-mm", options->screenMm,
                    "Screen size WIDTHxHEIGHT in mm: the prompts say where each target is in mm, "
                    "and the check touches are judged on it (default: 223x126 assumed)");
    sub->add_flag("--show", options->show,
                  "Draw a map of the screen with the point to touch under each prompt");
    // The worst check touch is held against this, and an error equal to the limit passes. On the
    // assumed 223x126 screen, a touch off by 0.01 in both x and y is hypot(2.23, 1.26), about 2.6
    // mm.
    sub->add_option("--check-limit-mm", options->checkLimitMm,
                    "Refuse the calibration when a check touch is reported further than this "
                    "from its point")
        ->capture_default_str()
        ->check(CLI::Range(0.1, 1000.0));
    // A list option would otherwise also take the arguments that follow it; this way each miss
    // needs its own --simulate-miss.
    sub->add_option("--simulate-miss", options->misses,
                    "With --simulate: touch a target off its mark by DX,DY screen units, as "
                    "TARGET:DX,DY (top-left, top-right or bottom-left); repeatable")
        ->allow_extra_args(false);
    options->memory.addTo(*sub);
    options->reading.addTo(*sub);
    commands.push_back({sub, [options] { return wren::tools::runCalibrate(*options); }});
}

}  // namespace

void registerBridgeCommands(CLI::App& app, wren::tools::SubcommandList& commands) {
    registerUinput(app, commands);
    registerCalibrate(app, commands);
}
