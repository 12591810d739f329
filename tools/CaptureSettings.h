// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <string>
#include <vector>

#include "Capture.h"
#include "MemoryFields.h"

class Memory;

namespace wren::tools {

// The settings a capture header stores: the 22 settings-file keys in file
// order, then every named Memory field, each with the store's value.
std::vector<sim::CaptureSetting> settingsInForce(const Memory& memory);

// A capture header's settings split the way a replay applies them: the
// settings-file keys as the text of a settings file, the Memory fields as
// checked settings. False with a message for a name this wren does not know
// or a value it refuses (a whole number for an int, inside a field's range).
bool settingsFromCapture(const std::vector<sim::CaptureSetting>& settings, std::string* fileText,
                         std::vector<sim::MemorySetting>* fields, std::string* error);

}  // namespace wren::tools
