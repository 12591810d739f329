// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "EffectOptions.h"

#include <CLI/CLI.hpp>

namespace wren::tools {

namespace {

// Each occurrence takes exactly one value, so that a repeated option never
// swallows a positional argument after it.
CLI::Option* addList(CLI::App& sub, const char* name, std::vector<std::string>& list,
                     const char* help) {
    // Given --dead A:12 --dead B:3, the list holds both texts in that order. They stay unparsed
    // until resolve.
    return sub.add_option(name, list, help)->allow_extra_args(false)->group("Sensor effects");
}

// Appends to *out and stops at the first text that does not parse. The entries parsed before it
// stay in *out, so after a failure the result is partial and must not be used.
template <typename Parsed, typename Parse>
bool parseAll(const std::vector<std::string>& texts, Parse parse, std::vector<Parsed>* out,
              std::string* error) {
    for (const std::string& text : texts) {
        Parsed parsed;
        if (!parse(text, &parsed, error)) return false;
        out->push_back(parsed);
    }
    return true;
}

}  // namespace

// Options take two routes: the plain numbers are written into *options during the parse, while the
// shape, the clip flag and the lists land in this object's members until resolve converts them.
// This object therefore has to outlive the parse too. capture_default_str records the values
// *options holds now, so a command with defaults of its own must set them before this call.
void EffectOptions::addTo(CLI::App& sub, wren::sim::SimulatorOptions* options) {
    const char* group = "Sensor effects";
    sub.add_option("--pulse-width", options->fingerWidth,
                   "Width of a finger's rise at half height, in samples")
        ->capture_default_str()
        ->check(CLI::Range(0.1, 64.0))
        ->group(group);
    sub.add_option("--pulse-shape", shape, "Shape of a finger's rise: gaussian or flat")
        ->capture_default_str()
        ->check(CLI::IsMember({"gaussian", "flat"}))
        ->group(group);
    sub.add_option("--finger-counts", options->fingerCounts,
                   "Rise of a full finger above the background, in counts")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 255.0))
        ->group(group);
    sub.add_flag("--clip", clip, "Digitise by clipping at 0 and 255 instead of wrapping")
        ->group(group);
    addList(sub, "--dead", dead,
            "A sample that sees no touch, LINE:SAMPLE (e.g. A:12); repeatable");
    addList(sub, "--stuck", stuck,
            "A sample that always reads VALUE, LINE:SAMPLE=VALUE (e.g. B:5=255); repeatable");
    addList(sub, "--glitch", glitches,
            "Flip bits of one sample in one frame, TIME:LINE:SAMPLE:MASK (e.g. 5.2:A:20:0x80); "
            "repeatable");
    addList(sub, "--ambient-step", steps,
            "Background step of COUNTS from TIME on, TIME:COUNTS[:LINE[:FIRST-LAST]] "
            "(LINE A, B or AB; e.g. 6:-150 or 6:80:A:10-20); repeatable");
    addList(sub, "--burst", bursts,
            "Extra noise of SIGMA counts for DURATION s from START, START:DURATION:SIGMA "
            "(e.g. 5:0.1:8); repeatable");
    // At the upper bound of 0.5, two neighbours together receive as much as the sample's whole
    // touch signal.
    sub.add_option("--crosstalk", options->effects.crosstalk,
                   "Share of a sample's touch signal that reaches each neighbour")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 0.5))
        ->group(group);
    sub.add_option("--jitter-us", options->effects.jitterUs,
                   "Standard deviation of the frame timestamps, microseconds")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 1e6))
        ->group(group);
    sub.add_option("--drop-rate", options->effects.dropRate, "Share of frames lost on the way")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 0.5))
        ->group(group);
}

// Call this after the parse and once per *options, because parseAll appends and a second call
// would enter each fault and event twice. On failure *options may be partly filled.
bool EffectOptions::resolve(wren::sim::SimulatorOptions* options, std::string* error) const {
    wren::sim::SensorEffects& e = options->effects;
    if (!wren::sim::parsePulseShape(shape, &e.fingerShape, error)) return false;
    // Assigned in both cases, so a digitise value already set in *options does not survive.
    e.digitise = clip ? wren::sim::Digitise::Clip : wren::sim::Digitise::Wrap;
    // The && chain stops at the first failure, so the message belongs to the first bad list in
    // this order, not to the first on the command line. Dead and stuck samples share one fault
    // list, with the dead ones ahead. validate comes last because it has to see the numbers and
    // the parsed effects together.
    return parseAll(dead, wren::sim::parseDeadSample, &e.faults, error) &&
           parseAll(stuck, wren::sim::parseStuckSample, &e.faults, error) &&
           parseAll(glitches, wren::sim::parseGlitch, &e.events.glitches, error) &&
           parseAll(steps, wren::sim::parseAmbientStep, &e.events.steps, error) &&
           parseAll(bursts, wren::sim::parseBurst, &e.events.bursts, error) &&
           wren::sim::Simulator::validate(*options, error);
}

}  // namespace wren::tools
