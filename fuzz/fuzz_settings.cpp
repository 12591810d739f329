// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// The settings reader on any file content: it must neither crash nor read
// past the file, whatever bytes, line lengths or numbers it holds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Memory.h"
#include "ScratchSettings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const std::string path = scratchSettingsPath("settings");
    Memory::setFilePath(path.c_str());
    std::atexit([] { unlink(Memory::getFilePath()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FILE* file = std::fopen(Memory::getFilePath(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    Memory::getInstance()->readFile();
    // The line parsers on their own, with the whole input as one line.
    const std::string line(reinterpret_cast<const char*>(data), size);
    Memory::readInt(line.c_str(), "Threshold");
    Memory::readFloat(line.c_str(), "Calib_Ref_TL_SA");
    return 0;
}
