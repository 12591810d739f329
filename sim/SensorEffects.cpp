// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "SensorEffects.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "NumberText.h"

namespace wren::sim {

namespace {

// Turns command-line text into sensor faults, events and pulse shapes, and writes active effects
// back as text. The event parsers split at the colons, convert each field with strict helpers and
// check its range. Results are gathered in a local value and copied out at the end, so a refused
// text leaves the caller's object as it was. fail() sets the message, if one is wanted, and
// returns false so that a parser can return it directly. describe() uses the field order the
// parsers expect.
bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// Keeps empty parts: "5::A" gives "5", "" and "A", and an empty text gives one empty part. The
// callers can thus check the number of fields first and let the converters refuse the empty ones.
std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// The number must fill the whole text, so "1.5x" is refused, as are "inf" and "nan", which
// from_chars accepts. *value may have been written even when the result is false.
bool toNumber(const std::string& text, double* value) {
    const char* first = text.data();
    const char* last = first + text.size();
    const auto result = std::from_chars(first, last, *value);
    return !text.empty() && result.ec == std::errc() && result.ptr == last && std::isfinite(*value);
}

// Decimal, or hexadecimal after 0x.
bool toInt(const std::string& text, int* value) {
    // from_chars does not take the 0x prefix itself, so it is skipped here: "0x80" gives 128. A
    // bare "0x" is too short to count as hexadecimal and fails as a decimal, because the x is left
    // over.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* first = text.data() + (hex ? 2 : 0);
    const char* last = text.data() + text.size();
    const auto result = std::from_chars(first, last, *value, hex ? 16 : 10);
    return first != last && result.ec == std::errc() && result.ptr == last;
}

bool toLine(const std::string& text, int* line) {
    if (text == "A" || text == "a")
        *line = kLineA;
    else if (text == "B" || text == "b")
        *line = kLineB;
    else
        return false;
    return true;
}

// 255 is the widest limit for any frame, not the length of the actual line. Simulator::validate()
// later checks the samples of faults and glitches from the options against the real line lengths.
bool toSample(const std::string& text, int* sample) {
    return toInt(text, sample) && *sample >= 0 && *sample < 256;
}

bool parseLineSample(const std::string& text, SampleFault* fault, const char* what,
                     std::string* error) {
    const std::vector<std::string> parts = splitAt(text, ':');
    if (parts.size() != 2 || !toLine(parts[0], &fault->line) || !toSample(parts[1], &fault->sample))
        return fail(error, std::string(what) + " \"" + text +
                               "\" is not LINE:SAMPLE (line A or B, sample 0..255)");
    return true;
}

// The leading space lets the result be appended straight to the capture's source line.
void appendEvent(std::string& out, const char* name, const std::string& value) {
    out += " ";
    out += name;
    out += "=";
    out += value;
}

std::string num(double value) {
    std::string text;
    appendNumber(text, value);
    return text;
}

// Any value other than the two lines gives "AB", which covers the -1 an ambient step uses for
// both.
const char* lineName(int line) {
    return line == kLineA ? "A" : line == kLineB ? "B" : "AB";
}

}  // namespace

void SensorEvents::add(const SensorEvents& other) {
    glitches.insert(glitches.end(), other.glitches.begin(), other.glitches.end());
    steps.insert(steps.end(), other.steps.begin(), other.steps.end());
    bursts.insert(bursts.end(), other.bursts.begin(), other.bursts.end());
}

// Lists just the effects held in this object. Events and faults that a scenario brings are merged
// inside the simulator and do not show up here.
std::string SensorEffects::describe() const {
    std::string out;
    if (fingerShape == PulseShape::FlatTop) appendEvent(out, "shape", "flat");
    if (digitise == Digitise::Clip) appendEvent(out, "digitise", "clip");
    for (const SampleFault& f : faults) {
        std::string value = std::string(lineName(f.line)) + ":" + std::to_string(f.sample);
        if (f.kind == SampleFault::Kind::Stuck) value += "=" + std::to_string(f.value);
        appendEvent(out, f.kind == SampleFault::Kind::Dead ? "dead" : "stuck", value);
    }
    if (crosstalk != 0.0) appendEvent(out, "crosstalk", num(crosstalk));
    if (jitterUs != 0.0) appendEvent(out, "jitter-us", num(jitterUs));
    if (dropRate != 0.0) appendEvent(out, "drop-rate", num(dropRate));
    // The mask is printed in decimal, so 0x80 appears as 128; parseGlitch() accepts either form.
    for (const Glitch& g : events.glitches)
        appendEvent(out, "glitch",
                    num(g.tS) + ":" + lineName(g.line) + ":" + std::to_string(g.sample) + ":" +
                        std::to_string(g.mask));
    for (const AmbientStep& s : events.steps) {
        // In the form parseAmbientStep reads back.
        std::string value = num(s.tS) + ":" + num(s.counts);
        // The line may be left out only when the step covers both lines in full, since a sample
        // range is the fourth field and needs the third before it. Both lines with samples 10 to
        // 20 give ":AB:10-20"; line A in full gives just ":A". An open end is written as 255, the
        // highest sample the parser takes.
        const bool whole = s.first == 0 && s.last < 0;
        if (s.line >= 0 || !whole) value += std::string(":") + lineName(s.line);
        if (!whole)
            value +=
                ":" + std::to_string(s.first) + "-" + std::to_string(s.last < 0 ? 255 : s.last);
        appendEvent(out, "ambient-step", value);
    }
    for (const InterferenceBurst& b : events.bursts)
        appendEvent(out, "burst",
                    num(b.startS) + ":" + num(b.durationS) + ":" + num(b.sigmaCounts));
    return out;
}

bool parseDeadSample(const std::string& text, SampleFault* fault, std::string* error) {
    SampleFault parsed;
    parsed.kind = SampleFault::Kind::Dead;
    if (!parseLineSample(text, &parsed, "dead sample", error)) return false;
    *fault = parsed;
    return true;
}

bool parseStuckSample(const std::string& text, SampleFault* fault, std::string* error) {
    SampleFault parsed;
    parsed.kind = SampleFault::Kind::Stuck;
    const std::size_t equals = text.find('=');
    // The inner parser gets no error pointer, so that the message shows the full LINE:SAMPLE=VALUE
    // form instead of the half before the equals sign.
    if (equals == std::string::npos ||
        !parseLineSample(text.substr(0, equals), &parsed, "stuck sample", nullptr) ||
        !toInt(text.substr(equals + 1), &parsed.value) || parsed.value < 0 || parsed.value > 255)
        return fail(error, "stuck sample \"" + text +
                               "\" is not LINE:SAMPLE=VALUE (line A or B, value 0..255)");
    *fault = parsed;
    return true;
}

bool parseGlitch(const std::string& text, Glitch* glitch, std::string* error) {
    const std::vector<std::string> parts = splitAt(text, ':');
    Glitch parsed;
    if (parts.size() != 4 || !toNumber(parts[0], &parsed.tS) || parsed.tS < 0 ||
        !toLine(parts[1], &parsed.line) || !toSample(parts[2], &parsed.sample) ||
        !toInt(parts[3], &parsed.mask) || parsed.mask < 1 || parsed.mask > 255)
        return fail(error, "glitch \"" + text +
                               "\" is not TIME:LINE:SAMPLE:MASK (seconds, A or B, sample, "
                               "bits 1..255 or 0x01..0xff)");
    *glitch = parsed;
    return true;
}

bool parseAmbientStep(const std::string& text, AmbientStep* step, std::string* error) {
    const std::vector<std::string> parts = splitAt(text, ':');
    AmbientStep parsed;
    bool ok = parts.size() >= 2 && parts.size() <= 4 && toNumber(parts[0], &parsed.tS) &&
              parsed.tS >= 0 && toNumber(parts[1], &parsed.counts) &&
              std::fabs(parsed.counts) <= 1000;
    if (ok && parts.size() >= 3) {
        // "AB" leaves the line at its default of -1, meaning both; toLine() knows only single
        // lines.
        ok = parts[2] == "AB" || toLine(parts[2], &parsed.line);
    }
    if (ok && parts.size() == 4) {
        // Without this field the defaults 0 and -1 stand, so the step covers the full line. With
        // it both ends are included: "10-20" moves eleven samples.
        const std::vector<std::string> range = splitAt(parts[3], '-');
        ok = range.size() == 2 && toSample(range[0], &parsed.first) &&
             toSample(range[1], &parsed.last) && parsed.first <= parsed.last;
    }
    if (!ok)
        return fail(error, "ambient step \"" + text +
                               "\" is not TIME:COUNTS[:LINE[:FIRST-LAST]] (seconds, -1000..1000 "
                               "counts, A or B, samples)");
    *step = parsed;
    return true;
}

bool parseBurst(const std::string& text, InterferenceBurst* burst, std::string* error) {
    const std::vector<std::string> parts = splitAt(text, ':');
    InterferenceBurst parsed;
    if (parts.size() != 3 || !toNumber(parts[0], &parsed.startS) || parsed.startS < 0 ||
        !toNumber(parts[1], &parsed.durationS) || parsed.durationS < 0 ||
        !toNumber(parts[2], &parsed.sigmaCounts) || parsed.sigmaCounts < 0 ||
        parsed.sigmaCounts > 100)
        return fail(error, "burst \"" + text +
                               "\" is not START:DURATION:SIGMA (seconds, seconds, 0..100 counts)");
    *burst = parsed;
    return true;
}

bool parsePulseShape(const std::string& text, PulseShape* shape, std::string* error) {
    // Writes *shape directly, since this happens only once the name is recognised.
    if (text == "gaussian")
        *shape = PulseShape::Gaussian;
    else if (text == "flat")
        *shape = PulseShape::FlatTop;
    else
        return fail(error, "pulse shape \"" + text + "\" is not gaussian or flat");
    return true;
}

}  // namespace wren::sim
