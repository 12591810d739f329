#include "Memory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

Memory* Memory::instance = nullptr;

namespace {

// The persisted settings in file order: the first ten are ints, the rest floats.
constexpr int kIntKeys = 10;
constexpr int kKeyCount = 22;
constexpr const char* kKeys[kKeyCount] = {
    "EventEnable",     "MaxSize",         "Split0",          "Split1",
    "Sensitivity",     "Threshold",       "edgeStretchLeft", "edgeStretchTop",
    "edgeStretchRight", "edgeStretchBottom", "Calib_Ref_TL_SA", "Calib_Ref_TL_SB",
    "Calib_Ref_TL_SX", "Calib_Ref_TL_SY", "Calib_Ref_TR_SA", "Calib_Ref_TR_SB",
    "Calib_Ref_TR_SX", "Calib_Ref_TR_SY", "Calib_Ref_BL_SA", "Calib_Ref_BL_SB",
    "Calib_Ref_BL_SX", "Calib_Ref_BL_SY"};

// One 64-byte read holds at most 63 characters; longer lines arrive in pieces.
constexpr int kPieceSize = 64;

std::string& explicitPath() {
    static std::string path;
    return path;
}

const char* valueStart(const char* line, const char* key) {
    const std::size_t skip = std::strlen(key) + 1;
    if (std::strlen(line) < skip) return nullptr;
    return line + skip;
}

bool syncDirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

Memory* Memory::getInstance() {
    if (instance == nullptr) instance = new Memory();
    return instance;
}

void Memory::setFilePath(const char* path) { explicitPath() = path != nullptr ? path : ""; }

const char* Memory::getFilePath() {
    if (!explicitPath().empty()) return explicitPath().c_str();
    const char* fromEnv = secure_getenv("WREN_CONFIG");
    if (fromEnv != nullptr && fromEnv[0] != '\0') return fromEnv;
    return kDefaultFilePath;
}

void Memory::loadConfig() {
    if (!readFile()) writeFile();
}

bool Memory::writeInt(FILE* file, const char* key, int value) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%s=%d\n", key, value);
    return std::fputs(buffer, file) >= 0;
}

bool Memory::writeFloat(FILE* file, const char* key, float value) {
    // "%f" of a huge float can run to 40+ digits; the buffer holds any float.
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%s=%f\n", key, static_cast<double>(value));
    return std::fputs(buffer, file) >= 0;
}

bool Memory::writeAll(FILE* file) const {
    const int ints[kIntKeys] = {EventEnable,     MaxSize,        Split0,           Split1,
                                Sensitivity,     Threshold,      edgeStretchLeft,  edgeStretchTop,
                                edgeStretchRight, edgeStretchBottom};
    const float floats[kKeyCount - kIntKeys] = {
        Calib_Ref_TL_SA, Calib_Ref_TL_SB, Calib_Ref_TL_SX, Calib_Ref_TL_SY,
        Calib_Ref_TR_SA, Calib_Ref_TR_SB, Calib_Ref_TR_SX, Calib_Ref_TR_SY,
        Calib_Ref_BL_SA, Calib_Ref_BL_SB, Calib_Ref_BL_SX, Calib_Ref_BL_SY};
    for (int i = 0; i < kIntKeys; ++i) {
        if (!writeInt(file, kKeys[i], ints[i])) return false;
    }
    for (int i = kIntKeys; i < kKeyCount; ++i) {
        if (!writeFloat(file, kKeys[i], floats[i - kIntKeys])) return false;
    }
    return true;
}

bool Memory::writeFile() {
    const std::string path = getFilePath();
    std::string tempPath = path + ".XXXXXX";
    const int fd = ::mkstemp(tempPath.data());
    if (fd < 0) return false;

    // Keep the permissions of the file being replaced; a new file gets 0644.
    struct stat old {};
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        ::close(fd);
        ::unlink(tempPath.c_str());
        return false;
    }
    bool ok = ::fchmod(fd, mode) == 0;
    ok = ok && writeAll(file);
    ok = ok && std::fflush(file) == 0;
    ok = ok && ::fsync(fd) == 0;
    ok = (std::fclose(file) == 0) && ok;
    ok = ok && ::rename(tempPath.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(tempPath.c_str());
        return false;
    }
    syncDirectoryOf(path);
    return true;
}

int Memory::readInt(const char* line, const char* key) {
    const char* start = valueStart(line, key);
    if (start == nullptr) return 0;
    errno = 0;
    const long value = std::strtol(start, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

float Memory::readFloat(const char* line, const char* key) {
    const char* start = valueStart(line, key);
    if (start == nullptr) return 0.0f;
    const double value = std::strtod(start, nullptr);
    // Narrowing a double beyond float range is undefined; saturate to infinity.
    if (std::isfinite(value) && std::fabs(value) > static_cast<double>(__FLT_MAX__)) {
        return value > 0 ? HUGE_VALF : -HUGE_VALF;
    }
    return static_cast<float>(value);
}

void Memory::readLine(const char* line) {
    int* const ints[kIntKeys] = {&EventEnable,     &MaxSize,        &Split0,          &Split1,
                                 &Sensitivity,     &Threshold,      &edgeStretchLeft, &edgeStretchTop,
                                 &edgeStretchRight, &edgeStretchBottom};
    float* const floats[kKeyCount - kIntKeys] = {
        &Calib_Ref_TL_SA, &Calib_Ref_TL_SB, &Calib_Ref_TL_SX, &Calib_Ref_TL_SY,
        &Calib_Ref_TR_SA, &Calib_Ref_TR_SB, &Calib_Ref_TR_SX, &Calib_Ref_TR_SY,
        &Calib_Ref_BL_SA, &Calib_Ref_BL_SB, &Calib_Ref_BL_SX, &Calib_Ref_BL_SY};
    for (int i = 0; i < kKeyCount; ++i) {
        if (std::strstr(line, kKeys[i]) == nullptr) continue;
        if (i < kIntKeys) {
            *ints[i] = readInt(line, kKeys[i]);
        } else {
            *floats[i - kIntKeys] = readFloat(line, kKeys[i]);
        }
        return;
    }
}

bool Memory::readFile() {
    FILE* file = std::fopen(getFilePath(), "rb");
    if (file == nullptr) return false;
    char piece[kPieceSize];
    while (std::fgets(piece, sizeof piece, file) != nullptr) readLine(piece);
    std::fclose(file);
    return true;
}
