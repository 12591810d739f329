// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "SettingsCatalog.h"

#include <cstdio>
#include <cstring>

#include <wren/Memory.h>

namespace wren::tools {

namespace {

// Describes the keys of the settings file and moves their values between that description and a
// Memory object. build() makes the list on the first call of fileSettings(), and lookups by key
// search that one list. To read or store a value, an entry's isInt flag picks intField() or
// floatField(), which turns the key into a pointer to the Memory member. The key text, the flag
// and the two member tables therefore have to agree.
constexpr const char* kSlowPoll = "next slow poll (about 2 s)";
constexpr const char* kRecalibration =
    "next matrix computation: setConfig, stopCalibrate or a restart";

// Indexed like kCalibDirection and kSuffix in build(): 0 is SA, 1 is SB, 2 is SX and 3 is SY.
// Reordering one of the three means reordering the others.
const char* const kCalibMeaning[4] = {
    "sensor position on line A where the target was touched",
    "sensor position on line B where the target was touched",
    "screen x of the target the reference belongs to",
    "screen y of the target the reference belongs to",
};
const char* const kCalibDirection[4] = {
    "moves the calibration's reference; reported points shift to match it",
    "moves the calibration's reference; reported points shift to match it",
    "moves where touches at this reference are reported on the screen (x)",
    "moves where touches at this reference are reported on the screen (y)",
};

// Lists the int settings by hand, then generates the calibration entries, one for each pair of
// target and suffix. It is meant to run once: a second run would rewrite the static strings that
// the first list points into.
std::vector<FileSetting> build() {
    // The values are positional, in the field order of FileSetting: MaxSize is an int with default
    // 64 and range 9 to 256, followed by its unit, stage, time of effect, meaning and direction.
    std::vector<FileSetting> list = {
        {"EventEnable", true, 1, 0, 1, "flag", "none (carried to and from the host)", "never read",
         "kept for the host: carried through dspConfig and the file, read by no stage", "nothing"},
        {"MaxSize", true, 64, 9, 256, "bytes per frame", "facade (DspLib::process)",
         "start-up or setConfig",
         "bytes per frame the host hands to process(); frames are split from these bytes",
         "must equal the device's frame size; any other value misreads or ignores every frame"},
        {"Split0", true, 20, 1, 255, "samples", "splitter", "next frame",
         "samples of the first frame segment; line A is this segment followed by the third "
         "segment read backwards",
         "moves the boundary between line A's first part and line B"},
        {"Split1", true, 24, 1, 255, "samples", "splitter", "next frame",
         "samples of the second frame segment, which forms line B",
         "lengthens line B and moves the start of line A's second part"},
        {"Sensitivity", true, 10, 0, 127, "gain step (gain = (S + 5) / 20)", "history stage",
         kSlowPoll, "scales every rise above the baseline before the matched filter",
         "raises every peak: weaker touches pass Threshold, and so does more noise"},
        {"Threshold", true, 10, 1, 127, "filtered-line units", "sensing stage", kSlowPoll,
         "peak height a touch must exceed (line B's is scaled by the learned coefficient; the "
         "low threshold is 0.9 of it, a press needs it and a release falls below 0.8 of it)",
         "fewer false touches from noise, but light touches are missed and lift earlier"},
        {"edgeStretchLeft", true, 0, 0, 127, "percent gain (gain = 1 + S / 100, at most 2)",
         "edge stretch (output)", kSlowPoll,
         "stretches the band at the left edge (border 0.05 + S / 4000) outwards",
         "lets touches reach x = 0 where the sensor falls short of the edge"},
        {"edgeStretchTop", true, 0, 0, 127, "percent gain (gain = 1 + S / 100, at most 2)",
         "edge stretch (output)", kSlowPoll,
         "stretches the band at the top edge (border 0.05 + S / 4000) outwards",
         "lets touches reach y = 0"},
        {"edgeStretchRight", true, 0, 0, 127, "percent gain (gain = 1 + S / 100, at most 2)",
         "edge stretch (output)", kSlowPoll,
         "stretches the band at the right edge (border 0.95 - S / 4000) outwards",
         "lets touches reach x = 1"},
        {"edgeStretchBottom", true, 0, 0, 127, "percent gain (gain = 1 + S / 100, at most 2)",
         "edge stretch (output)", kSlowPoll,
         "stretches the band at the bottom edge (border 0.95 - S / 4000) outwards",
         "lets touches reach y = 1"},
    };
    static const char* const kTargets[3][2] = {
        {"TL", "top-left"}, {"TR", "top-right"}, {"BL", "bottom-left"}};
    // Rows follow kTargets and columns follow kSuffix. By default the sensor pair equals the
    // screen pair: the top-right target has 0.9, 0.1 for both.
    static const double kDefaults[3][4] = {
        {0.1, 0.1, 0.1, 0.1}, {0.9, 0.1, 0.9, 0.1}, {0.1, 0.9, 0.1, 0.9}};
    static const char* const kSuffix[4] = {"SA", "SB", "SX", "SY"};
    // FileSetting holds bare char pointers, so the generated texts need storage that outlives this
    // call. Fixed arrays also keep the strings from being moved, as a growing vector could.
    static std::string keys[12];
    static std::string meanings[12];
    for (int t = 0; t < 3; ++t) {
        for (int c = 0; c < 4; ++c) {
            // For t = 1 and c = 2, k is 6: the key is Calib_Ref_TR_SX and its default is 0.9.
            const int k = t * 4 + c;
            keys[k] = std::string("Calib_Ref_") + kTargets[t][0] + "_" + kSuffix[c];
            meanings[k] = std::string(kCalibMeaning[c]) + " (" + kTargets[t][1] + " target)";
            // The pointers are taken once both strings are complete, because changing a string
            // afterwards could invalidate its c_str().
            list.push_back({keys[k].c_str(), false, kDefaults[t][c], 0, 1,
                            c < 2 ? "normalised sensor position" : "normalised screen position",
                            "calibration", kRecalibration, meanings[k].c_str(),
                            kCalibDirection[c]});
        }
    }
    return list;
}

// Finds the int member of Memory for a key by exact comparison, or gives nullptr. An int entry
// added to build() needs a row here too, since storedValue() and storeValue() apply the result
// directly.
int Memory::*intField(const std::string& key) {
    static const struct {
        const char* key;
        int Memory::*field;
    } kInts[] = {{"EventEnable", &Memory::EventEnable},
                 {"MaxSize", &Memory::MaxSize},
                 {"Split0", &Memory::Split0},
                 {"Split1", &Memory::Split1},
                 {"Sensitivity", &Memory::Sensitivity},
                 {"Threshold", &Memory::Threshold},
                 {"edgeStretchLeft", &Memory::edgeStretchLeft},
                 {"edgeStretchTop", &Memory::edgeStretchTop},
                 {"edgeStretchRight", &Memory::edgeStretchRight},
                 {"edgeStretchBottom", &Memory::edgeStretchBottom}};
    for (const auto& entry : kInts)
        if (key == entry.key) return entry.field;
    return nullptr;
}

// The float counterpart of intField(), with a row for each target and suffix that build() combines
// into a key; a new target or suffix has to be added in both places.
float Memory::*floatField(const std::string& key) {
    static const struct {
        const char* key;
        float Memory::*field;
    } kFloats[] = {{"Calib_Ref_TL_SA", &Memory::Calib_Ref_TL_SA},
                   {"Calib_Ref_TL_SB", &Memory::Calib_Ref_TL_SB},
                   {"Calib_Ref_TL_SX", &Memory::Calib_Ref_TL_SX},
                   {"Calib_Ref_TL_SY", &Memory::Calib_Ref_TL_SY},
                   {"Calib_Ref_TR_SA", &Memory::Calib_Ref_TR_SA},
                   {"Calib_Ref_TR_SB", &Memory::Calib_Ref_TR_SB},
                   {"Calib_Ref_TR_SX", &Memory::Calib_Ref_TR_SX},
                   {"Calib_Ref_TR_SY", &Memory::Calib_Ref_TR_SY},
                   {"Calib_Ref_BL_SA", &Memory::Calib_Ref_BL_SA},
                   {"Calib_Ref_BL_SB", &Memory::Calib_Ref_BL_SB},
                   {"Calib_Ref_BL_SX", &Memory::Calib_Ref_BL_SX},
                   {"Calib_Ref_BL_SY", &Memory::Calib_Ref_BL_SY}};
    for (const auto& entry : kFloats)
        if (key == entry.key) return entry.field;
    return nullptr;
}

}  // namespace

// A function-local static is initialised once, even with several threads calling. The list is
// const from then on, so references and entry pointers handed out stay valid until the program's
// static objects are destroyed.
const std::vector<FileSetting>& fileSettings() {
    static const std::vector<FileSetting> list = build();
    return list;
}

// The whole key must match, including case: "split0" does not find Split0. The result points into
// the shared list, so the caller must not free it.
const FileSetting* findFileSetting(const std::string& key) {
    for (const FileSetting& setting : fileSettings())
        if (key == setting.key) return &setting;
    return nullptr;
}

// The entry must have a row in the member table its isInt flag selects. Widening a float to double
// is exact, so a stored 0.1 comes back as the nearest float, not as the double 0.1.
double storedValue(const Memory& memory, const FileSetting& setting) {
    if (setting.isInt) return memory.*intField(setting.key);
    return memory.*floatField(setting.key);
}

void storeValue(Memory& memory, const FileSetting& setting, double value) {
    if (setting.isInt) {
        // The cast drops the fraction, so 20.7 is stored as 20. A value outside the range of int
        // would be undefined behaviour, which is why the range check has to come first.
        memory.*intField(setting.key) = static_cast<int>(value);
    } else {
        memory.*floatField(setting.key) = static_cast<float>(value);
    }
}

// An int setting of 64 gives "64" and a float setting of 0.1 gives "0.100000"; the six decimals
// hide the small difference between float and double.
std::string formatValue(const FileSetting& setting, double value) {
    // The largest float takes 39 digits, a point and six decimals, so it fits with its sign;
    // snprintf() cuts longer text instead of overrunning the array.
    char text[64];
    if (setting.isInt) {
        std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    } else {
        std::snprintf(text, sizeof text, "%f", value);
    }
    return text;
}

}  // namespace wren::tools
