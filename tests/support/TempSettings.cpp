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

namespace {
std::string& dir() {
    static std::string value;
    return value;
}
std::string& path() {
    static std::string value;
    return value;
}
}  // namespace

void TempSettings::install() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wren-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    dir() = pattern;
    path() = pattern + "/wrenconfig.ini";
    Memory::setFilePath(path().c_str());
}

const std::string& TempSettings::directory() {
    return dir();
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
    std::ofstream out(path(), std::ios::binary | std::ios::trunc);
    out << text;
}

void TempSettings::removeAll() {
    if (dir().empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(dir(), ignored);
}
