// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "SweepPlan.h"

#include <cmath>
#include <cstdlib>

#include "SettingsCatalog.h"

namespace wren::tools {

namespace {

// Turns the text of each varied setting into a checked list of values, expands several lists into
// a grid, and writes one grid row into a replay's inputs. parseSweepAxis fills the axes first;
// sweepGrid builds rows whose entries follow the order of those axes, and applyCombination relies
// on that same order. Whether an axis is a settings-file key or a named setting is decided once,
// at parsing, and later steps trust that flag.
bool parseNumber(const std::string& text, double* value) {
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so "12x" leaves end on the x. Empty text
    // would stop on its own terminator and pass as 0 without the first test.
    return !text.empty() && end != nullptr && *end == '\0' && std::isfinite(*value);
}

std::string trimmed(double value, bool isInt) {
    if (isInt) return std::to_string(static_cast<long long>(std::llround(value)));
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

bool parseSweepAxis(const std::string& axisText, SweepAxis* axis, std::string* error) {
    const std::size_t equals = axisText.find('=');
    // For "Threshold=10:40:5" the marks are at 9, 12 and 15, giving "10", "40" and "5". A third
    // colon stays in the STEP text and fails as a number.
    const std::size_t colon1 = axisText.find(':', equals == std::string::npos ? 0 : equals);
    const std::size_t colon2 =
        colon1 == std::string::npos ? colon1 : axisText.find(':', colon1 + 1);
    if (equals == std::string::npos || colon1 == std::string::npos || colon2 == std::string::npos) {
        *error = "--vary takes KEY=FROM:TO:STEP, not \"" + axisText + "\"";
        return false;
    }
    SweepAxis result;
    result.key = axisText.substr(0, equals);
    double min = 0.0;
    double max = 0.0;
    if (const FileSetting* setting = findFileSetting(result.key)) {
        if (result.key == "MaxSize") {
            *error = "MaxSize cannot be varied: the capture fixes the frame size";
            return false;
        }
        result.fileKey = true;
        result.isInt = setting->isInt;
        min = setting->min;
        max = setting->max;
    } else if (const wren::sim::MemoryField* field = wren::sim::findMemoryField(result.key)) {
        result.isInt = field->isInt();
        min = field->min;
        max = field->max;
    } else {
        *error = "unknown setting \"" + result.key +
                 "\" (a settings-file key or a named setting, see --help)";
        return false;
    }
    double from = 0.0;
    double to = 0.0;
    double step = 0.0;
    if (!parseNumber(axisText.substr(equals + 1, colon1 - equals - 1), &from) ||
        !parseNumber(axisText.substr(colon1 + 1, colon2 - colon1 - 1), &to) ||
        !parseNumber(axisText.substr(colon2 + 1), &step)) {
        *error = result.key + ": FROM, TO and STEP must be numbers in \"" + axisText + "\"";
        return false;
    }
    if (!(step > 0.0) || from > to) {
        *error = result.key + ": needs FROM <= TO and STEP > 0";
        return false;
    }
    // A whole FROM and STEP make every value whole, so TO may be fractional: 1:10.5:4 gives 1, 5
    // and 9.
    if (result.isInt && (from != std::floor(from) || step != std::floor(step))) {
        *error = result.key + " takes whole numbers";
        return false;
    }
    // Tested as a double before the cast below, since a huge ratio would not fit an int. 0:999:1
    // just passes with 1000 values.
    if ((to - from) / step + 1.0 > kMaxSweepValues) {
        *error = result.key + ": more than " + std::to_string(kMaxSweepValues) + " values";
        return false;
    }
    // Counted in steps so that a decimal step does not drift.
    const int count = static_cast<int>(std::floor((to - from) / step + 1e-9)) + 1;
    // 0:0.3:0.1 divides to slightly under 3; the 1e-9 above lifts it so that the fourth value is
    // kept.
    for (int i = 0; i < count; ++i) result.values.push_back(from + i * step);
    // The values ascend, so checking both ends covers those between.
    if (result.values.front() < min || result.values.back() > max) {
        *error = result.key + " must stay within " + trimmed(min, result.isInt) + " to " +
                 trimmed(max, result.isInt);
        return false;
    }
    *axis = result;
    return true;
}

std::vector<std::vector<double>> sweepGrid(const std::vector<SweepAxis>& axes) {
    // Starts from one empty row, so no axes give one empty combination. Values 1, 2 and 10, 20
    // give (1,10), (1,20), (2,10), (2,20).
    std::vector<std::vector<double>> grid(1);
    for (const SweepAxis& axis : axes) {
        std::vector<std::vector<double>> next;
        for (const auto& partial : grid) {
            for (double value : axis.values) {
                next.push_back(partial);
                next.back().push_back(value);
            }
        }
        grid = std::move(next);
    }
    return grid;
}

std::string sweepValueText(const SweepAxis& axis, double value) {
    return axis.key + "=" + trimmed(value, axis.isInt);
}

void applyCombination(const std::vector<SweepAxis>& axes, const std::vector<double>& values,
                      wren::sim::CaptureHeader* header, wren::sim::ReplaySettings* settings) {
    for (std::size_t k = 0; k < axes.size(); ++k) {
        const SweepAxis& axis = axes[k];
        const double value = values[k];
        if (!axis.fileKey) {
            // A named setting is rebuilt as text and parsed, so the value applied is the one
            // printed, with %g's six digits for a decimal.
            wren::sim::MemorySetting setting;
            std::string ignored;
            if (wren::sim::parseMemorySetting(sweepValueText(axis, value), &setting, &ignored))
                settings->memorySettings.push_back(setting);
            continue;
        }
        if (axis.key == "Split0") header->split0 = static_cast<int>(value);
        if (axis.key == "Split1") header->split1 = static_cast<int>(value);
        if (axis.key.rfind("Calib_Ref_", 0) == 0) settings->calibrationFromLayout = false;
        const FileSetting& setting = *findFileSetting(axis.key);
        std::string& text = settings->baseSettings;
        // Without the newline the added key would run into an unfinished last line of the base
        // text.
        if (!text.empty() && text.back() != '\n') text += '\n';
        text += axis.key + "=" + formatValue(setting, value) + "\n";
    }
}

}  // namespace wren::tools
