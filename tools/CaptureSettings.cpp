// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "CaptureSettings.h"

#include <charconv>
#include <cmath>

#include <wren/Memory.h>
#include "NumberText.h"
#include "SettingsCatalog.h"

namespace wren::tools {

// Turns the settings of a Memory store into the name and value texts of a capture header, and such
// texts back into input for a replay. Both directions treat the settings-file keys first and the
// named Memory fields second.
std::vector<sim::CaptureSetting> settingsInForce(const Memory& memory) {
    std::vector<sim::CaptureSetting> out;
    for (const FileSetting& setting : fileSettings()) {
        std::string text;
        const double value = storedValue(memory, setting);
        // Narrowed to the setting's own type first, so a float is written from its
        // single-precision value and not from the widened double.
        if (setting.isInt)
            sim::appendInt(text, static_cast<std::int64_t>(value));
        else
            sim::appendNumber(text, static_cast<float>(value));
        out.push_back({setting.key, text});
    }
    for (const sim::MemoryField& field : sim::memoryFields())
        out.push_back({field.name, field.format(memory)});
    return out;
}

// Appends to *fileText and *fields without clearing them, and stops at the first bad setting, so
// after false they may hold the settings before it. Only error may be null.
bool settingsFromCapture(const std::vector<sim::CaptureSetting>& settings, std::string* fileText,
                         std::vector<sim::MemorySetting>* fields, std::string* error) {
    for (const sim::CaptureSetting& setting : settings) {
        if (const FileSetting* file = findFileSetting(setting.name)) {
            double value = 0.0;
            const char* end = setting.value.data() + setting.value.size();
            const auto parsed = std::from_chars(setting.value.data(), end, value);
            // The number must fill the whole text: "12a" stops at the "a" and is refused. For an
            // int, "3.0" passes and "3.5" does not.
            if (parsed.ec != std::errc() || parsed.ptr != end ||
                (file->isInt && value != std::trunc(value))) {
                if (error)
                    *error = "the capture's setting " + setting.name + "=" + setting.value +
                             " is not a " + (file->isInt ? "whole number" : "number");
                return false;
            }
            *fileText += setting.name + "=" + setting.value + "\n";
            continue;
        }
        sim::MemorySetting field;
        std::string why;
        if (!sim::parseMemorySetting(setting.name + "=" + setting.value, &field, &why)) {
            if (error) {
                *error = sim::findMemoryField(setting.name) == nullptr
                             ? "the capture sets " + setting.name +
                                   ", which this wren does not know (made by a newer one?)"
                             : "the capture's setting: " + why;
            }
            return false;
        }
        fields->push_back(field);
    }
    return true;
}

}  // namespace wren::tools
