// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "Memory.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "SettingsFileIo.h"

Memory* Memory::instance = nullptr;

namespace {

// One persisted setting: its key and the int or the float field it names.
struct PersistedSetting {
    const char* key;
    int Memory::*intField;
    float Memory::*floatField;
};

// The persisted settings in file order, which is also the order in which a
// line is matched against the keys: the first ten are ints, the rest floats.
constexpr int kKeyCount = 22;
constexpr PersistedSetting kSettings[kKeyCount] = {
    {"EventEnable", &Memory::EventEnable, nullptr},
    {"MaxSize", &Memory::MaxSize, nullptr},
    {"Split0", &Memory::Split0, nullptr},
    {"Split1", &Memory::Split1, nullptr},
    {"Sensitivity", &Memory::Sensitivity, nullptr},
    {"Threshold", &Memory::Threshold, nullptr},
    {"edgeStretchLeft", &Memory::edgeStretchLeft, nullptr},
    {"edgeStretchTop", &Memory::edgeStretchTop, nullptr},
    {"edgeStretchRight", &Memory::edgeStretchRight, nullptr},
    {"edgeStretchBottom", &Memory::edgeStretchBottom, nullptr},
    {"Calib_Ref_TL_SA", nullptr, &Memory::Calib_Ref_TL_SA},
    {"Calib_Ref_TL_SB", nullptr, &Memory::Calib_Ref_TL_SB},
    {"Calib_Ref_TL_SX", nullptr, &Memory::Calib_Ref_TL_SX},
    {"Calib_Ref_TL_SY", nullptr, &Memory::Calib_Ref_TL_SY},
    {"Calib_Ref_TR_SA", nullptr, &Memory::Calib_Ref_TR_SA},
    {"Calib_Ref_TR_SB", nullptr, &Memory::Calib_Ref_TR_SB},
    {"Calib_Ref_TR_SX", nullptr, &Memory::Calib_Ref_TR_SX},
    {"Calib_Ref_TR_SY", nullptr, &Memory::Calib_Ref_TR_SY},
    {"Calib_Ref_BL_SA", nullptr, &Memory::Calib_Ref_BL_SA},
    {"Calib_Ref_BL_SB", nullptr, &Memory::Calib_Ref_BL_SB},
    {"Calib_Ref_BL_SX", nullptr, &Memory::Calib_Ref_BL_SX},
    {"Calib_Ref_BL_SY", nullptr, &Memory::Calib_Ref_BL_SY}};

// One 64-byte read holds at most 63 characters; longer lines arrive in pieces.
constexpr int kPieceSize = 64;

// Fixed storage: the path is used by writeFile(), which must not allocate.
constexpr std::size_t kPathCapacity = wren::detail::kSettingsPathCapacity;
char explicitPath[kPathCapacity] = {};
// Set when setFilePath() was given a path too long to keep: no file is read
// or written until a usable path is set.
bool pathRefused = false;

// The most readFile() takes in: the 22 lines need some 700 bytes.
constexpr std::size_t kMaxFileBytes = 64 * 1024;
char fileBuffer[kMaxFileBytes];

int lastWriteError = 0;  // errno of the latest writeFile(), 0 after a success

// Every persisted line fits: the longest key, '=', a float printed with "%f"
// (at most 48 characters), a newline.
constexpr std::size_t kLineCapacity = 80;
constexpr std::size_t kFileCapacity = kKeyCount * kLineCapacity;

const char* valueStart(const char* line, const char* key) {
    const std::size_t skip = std::strlen(key) + 1;
    if (std::strlen(line) < skip) return nullptr;
    return line + skip;
}

}  // namespace

Memory* Memory::getInstance() {
    if (instance == nullptr) instance = new Memory();
    return instance;
}

void Memory::setFilePath(const char* path) {
    explicitPath[0] = '\0';
    pathRefused = path != nullptr && std::strlen(path) >= kPathCapacity;
    if (path != nullptr && !pathRefused) std::strcpy(explicitPath, path);
}

const char* Memory::getFilePath() {
    if (pathRefused) return "";
    if (explicitPath[0] != '\0') return explicitPath;
    const char* fromEnv = secure_getenv("WREN_CONFIG");
    if (fromEnv != nullptr && fromEnv[0] != '\0') return fromEnv;
    return kDefaultFilePath;
}

void Memory::loadConfig() {
    if (!readFile()) writeFile();
}

namespace {

// Appends one formatted line to buffer; false when it does not fit.
bool appendLength(int n, std::size_t capacity, std::size_t* used) {
    if (n < 0 || static_cast<std::size_t>(n) >= capacity - *used) return false;
    *used += static_cast<std::size_t>(n);
    return true;
}

bool appendInt(char* buffer, std::size_t capacity, std::size_t* used, const char* key, int value) {
    return appendLength(std::snprintf(buffer + *used, capacity - *used, "%s=%d\n", key, value),
                        capacity, used);
}

bool appendFloat(char* buffer, std::size_t capacity, std::size_t* used, const char* key,
                 float value) {
    return appendLength(
        std::snprintf(buffer + *used, capacity - *used, "%s=%f\n", key, static_cast<double>(value)),
        capacity, used);
}

}  // namespace

bool Memory::writeInt(FILE* file, const char* key, int value) {
    char line[kLineCapacity];
    std::size_t used = 0;
    return appendInt(line, sizeof line, &used, key, value) && std::fputs(line, file) >= 0;
}

bool Memory::writeFloat(FILE* file, const char* key, float value) {
    char line[kLineCapacity];
    std::size_t used = 0;
    return appendFloat(line, sizeof line, &used, key, value) && std::fputs(line, file) >= 0;
}

std::size_t Memory::formatFile(char* buffer, std::size_t capacity) const {
    std::size_t used = 0;
    for (const PersistedSetting& setting : kSettings) {
        const bool ok =
            setting.intField != nullptr
                ? appendInt(buffer, capacity, &used, setting.key, this->*setting.intField)
                : appendFloat(buffer, capacity, &used, setting.key, this->*setting.floatField);
        if (!ok) return 0;
    }
    return used;
}

int Memory::getLastWriteError() {
    return lastWriteError;
}

bool Memory::writeFile() {
    errno = 0;
    const bool ok = replaceFile();
    // A failure without errno (content that does not fit) still reads as one.
    lastWriteError = ok ? 0 : (errno != 0 ? errno : EIO);
    return ok;
}

bool Memory::replaceFile() const {
    if (pathRefused) {
        errno = ENAMETOOLONG;
        return false;
    }
    // Formatted in full first, without touching the heap: a huge float prints
    // 40-odd digits, so the buffer is sized for the worst case.
    char content[kFileCapacity];
    const std::size_t size = formatFile(content, sizeof content);
    if (size == 0) return false;
    return wren::detail::replaceFileContent(getFilePath(), content, size);
}

int Memory::readInt(const char* line, const char* key) {
    const char* start = valueStart(line, key);
    if (start == nullptr) return 0;
    const long value = std::strtol(start, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

float Memory::readFloat(const char* line, const char* key) {
    const char* start = valueStart(line, key);
    if (start == nullptr) return 0.0f;
    const double value = std::strtod(start, nullptr);
    // Narrowing a double beyond float range is undefined, so it is done by
    // hand with the round-to-nearest result: up to half a float step above
    // FLT_MAX still rounds to FLT_MAX, from there on (ties to even) infinity.
    constexpr double kRoundsToInfinity = 0x1.ffffffp127;
    if (std::isfinite(value) && std::fabs(value) > static_cast<double>(FLT_MAX)) {
        const float magnitude = std::fabs(value) >= kRoundsToInfinity ? HUGE_VALF : FLT_MAX;
        return value > 0 ? magnitude : -magnitude;
    }
    return static_cast<float>(value);
}

void Memory::readLine(const char* line) {
    for (const PersistedSetting& setting : kSettings) {
        if (std::strstr(line, setting.key) == nullptr) continue;
        if (setting.intField != nullptr) {
            this->*setting.intField = readInt(line, setting.key);
        } else {
            this->*setting.floatField = readFloat(line, setting.key);
        }
        return;
    }
}

bool Memory::readFile() {
    if (pathRefused) {
        errno = ENAMETOOLONG;
        return false;
    }
    const long size = wren::detail::readRegularFile(getFilePath(), fileBuffer, sizeof fileBuffer);
    if (size < 0) return false;
    // Pieces as fgets with a 64-byte buffer gives them: up to 63 characters,
    // ending after a newline; a NUL byte ends what the key search sees.
    const char* next = fileBuffer;
    const char* const end = fileBuffer + size;
    while (next < end) {
        char piece[kPieceSize];
        std::size_t length = 0;
        while (next < end && length < kPieceSize - 1) {
            piece[length++] = *next;
            if (*next++ == '\n') break;
        }
        piece[length] = '\0';
        readLine(piece);
    }
    return true;
}
