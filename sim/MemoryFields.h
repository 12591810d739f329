// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <string>
#include <vector>

#include <wren/Memory.h>

namespace wren::sim {

// One setting of the store that a host may change while the library runs and
// that the settings file does not hold: its name (the Memory field's own),
// the field, its unit, the range a value must lie in, the default, and what
// it does. Exactly one of intField and floatField is set.
struct MemoryField {
    const char* name;
    int Memory::*intField;
    float Memory::*floatField;
    const char* unit;  // "" for a mode or a count without a unit
    double min;        // inclusive range of a valid value
    double max;
    double defaultValue;
    const char* meaning;  // one line

    bool isInt() const { return intField != nullptr; }
    // The field's value in memory, as a double.
    double read(const Memory& memory) const;
    // The field's value as --set and the capture header write it: an int as
    // a whole number, a float in the shortest form that reads back the same.
    std::string format(const Memory& memory) const;
};

// Every named setting in a fixed order. The table lives in MemoryFields.cpp:
// a new setting is one more entry at its end.
const std::vector<MemoryField>& memoryFields();
// The entry called name (exact, case-sensitive), or nullptr.
const MemoryField* findMemoryField(const std::string& name);

// A checked NAME=VALUE: the field and a value inside its range (a whole
// number for an int field).
struct MemorySetting {
    const MemoryField* field = nullptr;
    double value = 0.0;

    // Stores the value into the field.
    void apply(Memory& memory) const;
    // "NAME=VALUE" with the value formatted as MemoryField::format writes it.
    std::string text() const;
};

// Parses "NAME=VALUE". False with a message naming the fault for a missing
// '=', an unknown name (the message lists the known ones), a value that is
// not a number (or not a whole number for an int field), or a value outside
// the field's range.
bool parseMemorySetting(const std::string& text, MemorySetting* setting, std::string* error);

// A named group of settings for --profile, applied before any --set.
struct MemoryProfile {
    const char* name;
    const char* description;            // one line
    std::vector<const char*> includes;  // profiles applied first, in order
    std::vector<const char*> settings;  // NAME=VALUE, applied after the included ones
};

// Every profile in a fixed order.
const std::vector<MemoryProfile>& memoryProfiles();
const MemoryProfile* findMemoryProfile(const std::string& name);

// The checked settings of a profile (its included profiles' first), then of
// each NAME=VALUE in sets, in order; a later setting of the same name wins
// when they are applied in turn. An empty profile name adds none. False with
// a message for an unknown profile or a bad setting.
bool resolveMemorySettings(const std::string& profile, const std::vector<std::string>& sets,
                           std::vector<MemorySetting>* settings, std::string* error);

// Applies every setting in order.
void applyMemorySettings(const std::vector<MemorySetting>& settings, Memory& memory);

}  // namespace wren::sim
