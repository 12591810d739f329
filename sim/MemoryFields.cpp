// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "MemoryFields.h"

#include <charconv>
#include <cmath>
#include <iterator>

#include "NumberText.h"

namespace wren::sim {

namespace {

// Maps setting names to fields of Memory through pointers to members, so that NAME=VALUE texts can
// be checked, stored and printed without code for each setting. Two static tables hold the
// settings and the profiles, and the lookups search them. Parsing checks one text against its
// table entry, resolving gathers a profile's settings and then the caller's into one list, and
// applying stores that list in order. Profile texts pass through the same parser as the caller's,
// so both obey the same ranges. Memory changes only in the apply step.
MemoryField intField(const char* name, int Memory::*field, const char* unit, double min, double max,
                     double defaultValue, const char* meaning) {
    return {name, field, nullptr, unit, min, max, defaultValue, meaning};
}

// Leaves the int pointer null, which is how isInt() tells the two kinds apart; between them the
// two helpers set exactly one pointer per entry.
MemoryField floatField(const char* name, float Memory::*field, const char* unit, double min,
                       double max, double defaultValue, const char* meaning) {
    return {name, nullptr, field, unit, min, max, defaultValue, meaning};
}

// Range limits are doubles, so this picks the double overload and a limit prints as the table
// writes it: 9.4 as 9.4, 100 as 100.
std::string number(double value) {
    std::string text;
    appendNumber(text, value);
    return text;
}

// Reads the same table as the lookup, so the list in the message cannot fall behind it; the first
// name goes in without a comma.
std::string knownNames() {
    std::string out;
    for (const MemoryField& field : memoryFields())
        out += (out.empty() ? "" : ", ") + std::string(field.name);
    return out;
}

std::string knownProfiles() {
    std::string out;
    for (const MemoryProfile& profile : memoryProfiles())
        out += (out.empty() ? "" : ", ") + std::string(profile.name);
    return out;
}

// Returns false so that a caller can report and leave in one statement; a null error drops the
// message.
bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

}  // namespace

// The named settings. Append new ones at the end, one entry each, with the
// same range and default as the field's comment in Memory.h.
const std::vector<MemoryField>& memoryFields() {
    // Built on the first call and kept until the program ends. MemorySetting holds pointers to
    // these entries, so the vector must not grow or be rebuilt afterwards.
    static const std::vector<MemoryField> fields = {
        intField("senseMode", &Memory::senseMode, "", 1, 2, 1,
                 "merge path: 1 single touch, 2 dual touch"),
        floatField("smoothTime", &Memory::smoothTime, "poll periods", 0, 1, 0.2,
                   "smoothing window as a share of the frames of one two-second slow poll "
                   "(0.2 at 100 Hz: 40 frames; at most 256 frames)"),
        floatField("smoothRadius", &Memory::smoothRadius, "sensor units", 0, 1, 0.02,
                   "largest per-axis step from the newest input that the smoothing still "
                   "averages over"),
        intField("areaMode", &Memory::areaMode, "", 0, 2, 0,
                 "active area: 0 drops points outside the box, 2 maps the screen into the box, "
                 "1 neither"),
        floatField("areaLeft", &Memory::areaLeft, "screen units", 0, 1, 0,
                   "left edge of the active-area box"),
        floatField("areaTop", &Memory::areaTop, "screen units", 0, 1, 0,
                   "top edge of the active-area box"),
        floatField("areaRight", &Memory::areaRight, "screen units", 0, 1, 1,
                   "right edge of the active-area box"),
        floatField("areaBottom", &Memory::areaBottom, "screen units", 0, 1, 1,
                   "bottom edge of the active-area box"),
        intField("peakFit", &Memory::peakFit, "", 0, 1, 0,
                 "sub-sample estimator: 0 parabola with sine tables, 1 Gaussian least-squares "
                 "fit on the unfiltered line (accurate to the edges)"),
        floatField("peakFitWidth", &Memory::peakFitWidth, "samples", 0, 9.4, 0,
                   "pulse width (FWHM) for peakFit 1; 0 learns it from the touches"),
        intField("smoothFilter", &Memory::smoothFilter, "", 0, 1, 0,
                 "smoothing: 0 window and three-frame mean, 1 one-euro filter"),
        floatField("oneEuroMinCutoff", &Memory::oneEuroMinCutoff, "Hz", 0.01, 100, 0.25,
                   "one-euro filter: cutoff at rest"),
        floatField("oneEuroBeta", &Memory::oneEuroBeta, "Hz per sensor unit/s", 0, 1000, 40,
                   "one-euro filter: rise of the cutoff with the pointer's speed"),
        floatField("oneEuroDerivativeCutoff", &Memory::oneEuroDerivativeCutoff, "Hz", 0.01, 100,
                   0.4, "one-euro filter: cutoff of the velocity estimate"),
        intField("glitchHoldCounts", &Memory::glitchHoldCounts, "counts", 0, 120, 0,
                 "glitch hold: a one-frame jump of a sample beyond this is held for a frame and "
                 "dropped when the reading comes back (0 off)"),
        intField("stepCarryOver", &Memory::stepCarryOver, "", 0, 1, 0,
                 "step carry-over: a persistent jump shifts the sample's baseline instead of "
                 "restarting the line, so a present finger stays (0 off)"),
        floatField("touchBaselineHoldS", &Memory::touchBaselineHoldS, "s", 0, 3600, 0,
                   "baseline hold: a sample under a touch does not learn its baseline for up "
                   "to this long, so a still finger is not absorbed (0 off)"),
        intField("deadSampleRepair", &Memory::deadSampleRepair, "", 0, 1, 0,
                 "dead-sample repair: a sample that is stuck, or misses a touch its neighbours "
                 "see, is interpolated from them (0 off)"),
        intField("burstGuard", &Memory::burstGuard, "", 0, 1, 0,
                 "burst guard: a frame whose noise floor jumps repeats the last quiet line, so "
                 "interference starts no touch (0 off)"),
        intField("wideObjectSamples", &Memory::wideObjectSamples, "samples", 0, 128, 0,
                 "wide-object rejection: a bump that lands at least this wide at half its height "
                 "with a flat top (palm, sleeve) is removed from its line (0 off)"),
        floatField("touchOnsetFactor", &Memory::touchOnsetFactor, "", 0, 20, 0,
                   "first-frame touch-down (single touch): a touch is reported on its first "
                   "frame when both peaks stand this many times above their line's noise floor "
                   "(0 off)"),
        intField("holdMergedCoordinate", &Memory::holdMergedCoordinate, "", 0, 1, 0,
                 "dual touch: where one line shows two fingers and the other one merged bump, "
                 "the tracked fingers keep their places on the merged line (0 off)"),
        floatField("trackedPeakShare", &Memory::trackedPeakShare, "", 0, 1, 0,
                   "dual touch: a peak counts from this share of its line's threshold where a "
                   "finger of a pair was in the last frame, so two fingers close together keep "
                   "their pairing (0 off)"),
    };
    return fields;
}

// The robust front end's options as the robust profile (and every profile
// that includes it) sets them; their measured effect is in the README.
constexpr const char* kRobustSettings[] = {
    "glitchHoldCounts=48", "stepCarryOver=1", "touchBaselineHoldS=900",
    "deadSampleRepair=1",  "burstGuard=1",    "wideObjectSamples=5",
};

// The profiles. `robust` gathers the front end's robustness options;
// `quality` is robust plus the accuracy options.
const std::vector<MemoryProfile>& memoryProfiles() {
    // Settings stay as text here and are parsed when a profile is resolved, so a misspelt name or
    // a value out of range shows up then, not at compile time.
    static const std::vector<MemoryProfile> profiles = {
        {"robust",
         "robust front end: survives glitches, ambient steps, long holds, dead samples, "
         "interference bursts and palms",
         {},
         {std::begin(kRobustSettings), std::end(kRobustSettings)}},
        {"quality",
         "the robust profile plus the accuracy options (edges, estimator, smoothing)",
         {"robust"},
         {"peakFit=1", "smoothFilter=1", "oneEuroBeta=45", "touchOnsetFactor=2.5",
          "holdMergedCoordinate=1", "trackedPeakShare=0.5"}},
    };
    return profiles;
}

double MemoryField::read(const Memory& memory) const {
    return isInt() ? static_cast<double>(memory.*intField)
                   : static_cast<double>(memory.*floatField);
}

// A float field goes to the float overload of appendNumber: a stored 0.2f prints as 0.2, where its
// widened double would print as 0.20000000298023224.
std::string MemoryField::format(const Memory& memory) const {
    std::string text;
    if (isInt())
        appendInt(text, memory.*intField);
    else
        appendNumber(text, memory.*floatField);
    return text;
}

const MemoryField* findMemoryField(const std::string& name) {
    for (const MemoryField& field : memoryFields())
        if (name == field.name) return &field;
    return nullptr;
}

void MemorySetting::apply(Memory& memory) const {
    // A default-constructed setting has no field and changes nothing.
    if (field == nullptr) return;
    // The int cast loses nothing for a parsed setting, which is whole and inside its range; a
    // double such as 0.2 is rounded to the nearest float.
    if (field->isInt())
        memory.*(field->intField) = static_cast<int>(value);
    else
        memory.*(field->floatField) = static_cast<float>(value);
}

std::string MemorySetting::text() const {
    if (field == nullptr) return "";
    std::string out = std::string(field->name) + "=";
    // A float value is narrowed first, just as apply stores it, so the text shows the value the
    // field will hold.
    if (field->isInt())
        appendInt(out, static_cast<std::int64_t>(value));
    else
        appendNumber(out, static_cast<float>(value));
    return out;
}

// Splits at the first '=', then checks name, form and range in that order, so the message names
// the first fault met. setting is written only on success and may be null when only the check is
// wanted.
bool parseMemorySetting(const std::string& text, MemorySetting* setting, std::string* error) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) return fail(error, "\"" + text + "\" is not NAME=VALUE");
    const std::string name = text.substr(0, equals);
    const std::string value = text.substr(equals + 1);
    const MemoryField* field = findMemoryField(name);
    if (field == nullptr)
        return fail(error, "unknown setting \"" + name + "\" (known: " + knownNames() + ")");
    double parsed = 0.0;
    const char* first = value.data();
    const char* last = first + value.size();
    bool ok = false;
    if (field->isInt()) {
        long long whole = 0;
        const auto result = std::from_chars(first, last, whole);
        // On overflow from_chars still moves ptr past all the digits, so 99999999999999999999
        // counts as well formed here. It leaves whole untouched, which is why an infinity of the
        // right sign takes its place below and fails the range check. A text such as 2.5 stops at
        // the dot and is rejected.
        ok = (result.ec == std::errc() || result.ec == std::errc::result_out_of_range) &&
             result.ptr == last;
        // A number too long for any int is out of range, not malformed.
        parsed = result.ec == std::errc() ? static_cast<double>(whole)
                 : value[0] == '-'        ? -HUGE_VAL
                                          : HUGE_VAL;
    } else {
        const auto result = std::from_chars(first, last, parsed);
        // from_chars also accepts inf and nan, which isfinite turns away; comparing ptr with last
        // rejects trailing text such as 0.5x.
        ok = result.ec == std::errc() && result.ptr == last && std::isfinite(parsed);
    }
    if (!ok || value.empty())
        return fail(error, "setting " + name + ": \"" + value + "\" is not " +
                               (field->isInt() ? "a whole number" : "a number"));
    // Both ends of the range are valid values. senseMode=3 fails as "out of range (1 to 2)"; the
    // unit is added only when the entry has one.
    if (!(parsed >= field->min && parsed <= field->max))
        return fail(error, "setting " + name + "=" + value + " is out of range (" +
                               number(field->min) + " to " + number(field->max) +
                               (field->unit[0] ? std::string(" ") + field->unit : "") + ")");
    if (setting) {
        setting->field = field;
        setting->value = parsed;
    }
    return true;
}

const MemoryProfile* findMemoryProfile(const std::string& name) {
    for (const MemoryProfile& profile : memoryProfiles())
        if (name == profile.name) return &profile;
    return nullptr;
}

namespace {

// Goes depth first: the included profiles' settings are appended before the profile's own, so its
// own win when the list is applied. For quality that gives robust's six settings, then its own
// six. On failure out may hold a partial list, which resolveMemorySettings drops.
bool addProfile(const MemoryProfile& profile, int depth, std::vector<MemorySetting>* out,
                std::string* error) {
    // The table is ours, but a profile that includes itself would recurse for ever.
    if (depth > 8) return fail(error, std::string("profile ") + profile.name + " includes itself");
    for (const char* included : profile.includes) {
        const MemoryProfile* inner = findMemoryProfile(included);
        if (inner == nullptr)
            return fail(error, std::string("profile ") + profile.name +
                                   " includes an unknown profile " + included);
        // The top profile has depth 0, so a chain of nine nested profiles still passes and a tenth
        // level fails with the message above.
        if (!addProfile(*inner, depth + 1, out, error)) return false;
    }
    for (const char* text : profile.settings) {
        MemorySetting setting;
        // The parser's message is caught in a string of its own so that the profile's name can be
        // put in front of it.
        std::string why;
        if (!parseMemorySetting(text, &setting, &why))
            return fail(error, std::string("profile ") + profile.name + ": " + why);
        out->push_back(setting);
    }
    return true;
}

}  // namespace

// Collects into a local list and hands it over at the end, so on failure *settings keeps what it
// had. Duplicates stay in the list: profile quality with oneEuroBeta=30 in sets holds 45 first and
// 30 later, and 30 is what applying leaves.
bool resolveMemorySettings(const std::string& profile, const std::vector<std::string>& sets,
                           std::vector<MemorySetting>* settings, std::string* error) {
    std::vector<MemorySetting> out;
    if (!profile.empty()) {
        const MemoryProfile* found = findMemoryProfile(profile);
        if (found == nullptr)
            return fail(error,
                        "unknown profile \"" + profile + "\" (known: " + knownProfiles() + ")");
        if (!addProfile(*found, 0, &out, error)) return false;
    }
    for (const std::string& text : sets) {
        MemorySetting setting;
        if (!parseMemorySetting(text, &setting, error)) return false;
        out.push_back(setting);
    }
    if (settings) *settings = std::move(out);
    return true;
}

// A later entry overwrites an earlier one for the same field, which is what lets sets override a
// profile. Fields that no entry names keep their values.
void applyMemorySettings(const std::vector<MemorySetting>& settings, Memory& memory) {
    for (const MemorySetting& setting : settings) setting.apply(memory);
}

}  // namespace wren::sim
