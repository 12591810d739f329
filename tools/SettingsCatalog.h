// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <string>
#include <vector>

class Memory;

namespace wren::tools {

// What a user needs to know about one of the 22 settings-file keys: the
// source of `wren config` annotations and checks and of docs/settings.md.
struct FileSetting {
    const char* key;
    bool isInt;  // ints are "%d" lines, the rest "%f"
    double defaultValue;
    double min;  // range `wren config set` accepts
    double max;
    const char* unit;
    const char* stage;  // which stage reads it
    const char* takesEffect;
    const char* meaning;
    const char* direction;  // what raising it does
};

// The 22 keys in file order.
const std::vector<FileSetting>& fileSettings();
// The entry for key, or nullptr.
const FileSetting* findFileSetting(const std::string& key);

// The value the store holds for setting, as a double.
double storedValue(const Memory& memory, const FileSetting& setting);
// Stores value (already checked against the range) into the store.
void storeValue(Memory& memory, const FileSetting& setting, double value);
// "%d" or "%f" as the library writes it.
std::string formatValue(const FileSetting& setting, double value);

}  // namespace wren::tools
