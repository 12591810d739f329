// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "TempSettings.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Memory.h"
#include "ScratchDir.h"

namespace {
// Keeps the scratch directory and the settings path in function-local statics that the static
// methods share. install must run first, since it fills both and directory dereferences the
// pointer. removeAll ends the directory's life and clears the pointer.
wren::sim::ScratchDir*& scratch() {
    static wren::sim::ScratchDir* value = nullptr;
    return value;
}
std::string& path() {
    static std::string value;
    return value;
}
}  // namespace

void TempSettings::install() {
    scratch() = new wren::sim::ScratchDir();
    std::string error;
    if (!scratch()->create(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        // Stops before setFilePath is skipped, so no test can run against the default settings
        // file.
        std::abort();
    }
    path() = scratch()->file("wrenconfig.ini");
    Memory::setFilePath(path().c_str());
}

const std::string& TempSettings::directory() {
    return scratch()->path();
}
const std::string& TempSettings::filePath() {
    return path();
}

std::string TempSettings::readSettingsFile() {
    std::ifstream in(path(), std::ios::binary);
    if (!in) return "";
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void TempSettings::writeSettingsFile(const std::string& text) {
    // Truncating first means that a shorter text leaves no tail of the old content.
    std::ofstream out(path(), std::ios::binary | std::ios::trunc);
    out << text;
}

void TempSettings::removeAll() {
    delete scratch();  // removes the directory with everything in it
    scratch() = nullptr;
}
