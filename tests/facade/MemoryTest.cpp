// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "DspLib.h"
#include "Memory.h"
#include "TempSettings.h"

namespace {

// The exact text writeFile produces for a store with default values, including line order and the
// six decimals of the floats. Tests compare the whole file against it, so a new, renamed or moved
// setting has to be changed here too.
const char* const kDefaultFile =
    "EventEnable=1\n"
    "MaxSize=64\n"
    "Split0=20\n"
    "Split1=24\n"
    "Sensitivity=10\n"
    "Threshold=10\n"
    "edgeStretchLeft=0\n"
    "edgeStretchTop=0\n"
    "edgeStretchRight=0\n"
    "edgeStretchBottom=0\n"
    "Calib_Ref_TL_SA=0.100000\n"
    "Calib_Ref_TL_SB=0.100000\n"
    "Calib_Ref_TL_SX=0.100000\n"
    "Calib_Ref_TL_SY=0.100000\n"
    "Calib_Ref_TR_SA=0.900000\n"
    "Calib_Ref_TR_SB=0.100000\n"
    "Calib_Ref_TR_SX=0.900000\n"
    "Calib_Ref_TR_SY=0.100000\n"
    "Calib_Ref_BL_SA=0.100000\n"
    "Calib_Ref_BL_SB=0.900000\n"
    "Calib_Ref_BL_SX=0.100000\n"
    "Calib_Ref_BL_SY=0.900000\n";

// The explicit readFile is needed because obtaining the store does not by itself load the file.
// Settings missing from the text keep their current values, so tests that expect defaults rely on
// a fresh store. The returned pointer refers to the shared instance and must not be deleted.
Memory* loadFrom(const std::string& text) {
    TempSettings::writeSettingsFile(text);
    Memory* memory = Memory::getInstance();
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(memory->readFile());
    return memory;
}

TEST(Memory, BuildingTheFacadeWithoutAFileWritesTheDefaults) {
    // The helper gives an empty string when there is no file, so this makes sure the text found
    // later was written by building the facade.
    ASSERT_EQ(TempSettings::readSettingsFile(), "");
    DspLib::getInstance();
    EXPECT_EQ(TempSettings::readSettingsFile(), kDefaultFile);
    struct stat info {};
    ASSERT_EQ(stat(TempSettings::filePath().c_str(), &info), 0);
    // st_mode also contains the file type, which the mask removes before the permissions are
    // compared.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST(Memory, DefaultsOfTheSettingsNotInTheFile) {
    // None of these settings has a line in the default file, so their values come from the store's
    // own initialisation.
    const Memory* memory = Memory::getInstance();
    EXPECT_EQ(memory->senseMode, 1);
    EXPECT_EQ(memory->areaMode, 0);
    EXPECT_EQ(memory->areaRight, 1.0f);
    EXPECT_EQ(memory->areaBottom, 1.0f);
    EXPECT_EQ(memory->smoothRadius, 0.02f);
    EXPECT_EQ(memory->smoothTime, 0.2f);
    EXPECT_EQ(memory->calibRequest, 0);
}

TEST(Memory, OneLineFileChangesOnlyThatSetting) {
    const Memory* memory = loadFrom("Split0=12\n");
    EXPECT_EQ(memory->Split0, 12);
    // Settings the file does not mention keep their defaults; reading does not reset them to zero.
    EXPECT_EQ(memory->Split1, 24);
    EXPECT_EQ(memory->MaxSize, 64);
    EXPECT_EQ(memory->Calib_Ref_BL_SY, 0.9f);
}

TEST(Memory, ValueIsParsedFromKeyLengthPlusOne) {
    struct Case {
        const char* line;
        int expected;
    };
    // The key has 7 characters, so the value is read from offset 8, counted from the start of the
    // line and not from where the key was found. With a leading space offset 8 holds the equals
    // sign, and the number parser stops at once and yields 0.
    const Case cases[] = {
        {"MaxSize=48\n", 48},
        {"MaxSize =48\n", 0},  // the equals sign stands where the value should start
        {" MaxSize=48\n", 0},  // matched anywhere, parsed from its '='
        {"MaxSize=\n", 0},
        {"MaxSize", 0},  // the piece ends before the value
        {"MaxSize=abc\n", 0},
        {"MaxSize=-7xyz\n", -7},
        {"MaxSize=99999999999999999999\n", INT_MAX},
        {"MaxSize=-99999999999999999999\n", INT_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Memory::readInt(c.line, "MaxSize"), c.expected) << c.line;
    }
}

TEST(Memory, FloatsSaturateAndKeepTheNearestFloat) {
    EXPECT_EQ(Memory::readFloat("Calib_Ref_TL_SA=0.1\n", "Calib_Ref_TL_SA"), 0.1f);
    // 1e39 is beyond the float range and becomes infinity with its sign kept, while 1e-60 is below
    // the smallest float and becomes 0.
    EXPECT_EQ(Memory::readFloat("Calib_Ref_TL_SA=1e39\n", "Calib_Ref_TL_SA"), HUGE_VALF);
    EXPECT_EQ(Memory::readFloat("Calib_Ref_TL_SA=-1e39\n", "Calib_Ref_TL_SA"), -HUGE_VALF);
    EXPECT_EQ(Memory::readFloat("Calib_Ref_TL_SA=1e-60\n", "Calib_Ref_TL_SA"), 0.0f);
    EXPECT_EQ(Memory::readFloat("Calib_Ref_TL_SA=3.4e38\n", "Calib_Ref_TL_SA"), 3.4e38f);
    // Just above FLT_MAX the nearest float is still FLT_MAX; half a step above it, infinity.
    EXPECT_EQ(Memory::readFloat("Calib_Ref_TL_SA=3.4028235e38\n", "Calib_Ref_TL_SA"), FLT_MAX);
    // Rounding turns over about halfway through the next step, near 3.402823568e38: 3.40282356e38
    // still gives FLT_MAX, and 3.40282357e38 gives infinity.
    EXPECT_EQ(Memory::readFloat("Calib_Ref_TL_SA=-3.40282356e38\n", "Calib_Ref_TL_SA"), -FLT_MAX);
    EXPECT_EQ(Memory::readFloat("Calib_Ref_TL_SA=3.40282357e38\n", "Calib_Ref_TL_SA"), HUGE_VALF);
    EXPECT_EQ(Memory::readFloat("Calib_Ref_TL_SA=junk\n", "Calib_Ref_TL_SA"), 0.0f);
}

TEST(Memory, LaterLinesWinAndUnknownLinesAreSkipped) {
    const Memory* memory =
        loadFrom("Threshold=7\n# a comment\nnonsense\n\nThreshold=9\nSensitivity=200\n");
    // Lines are applied from top to bottom, so the 9 overwrites the earlier 7, and the comment,
    // the nonsense and the blank line between them do not stop the reading.
    EXPECT_EQ(memory->Threshold, 9);
    // The store holds 200 in full; narrowing to a signed char happens only when the facade copies
    // it out.
    EXPECT_EQ(memory->Sensitivity, 200);
    EXPECT_EQ(memory->EventEnable, 1);
}

TEST(Memory, OverlongLinesAreReadAsPiecesOf63Characters) {
    // The first piece holds 63 'x'; the key starts the second piece.
    const std::string text =
        std::string(63, 'x') + "Split1=30\n" + "Threshold=5" + std::string(80, '9') + "\n";
    const Memory* memory = loadFrom(text);
    // Had the line been read whole, the value would be taken from offset 7, which is an 'x', and
    // come out as 0. Getting 30 shows that a new piece starts after 63 characters.
    EXPECT_EQ(memory->Split1, 30);
    // The first piece holds "Threshold=5" and 52 of the nines, which already saturates. The other
    // 28 nines form a piece without a key and are skipped.
    EXPECT_EQ(memory->Threshold, INT_MAX);
}

TEST(Memory, EmptyFileReadsAndMissingFileDoesNot) {
    Memory* memory = Memory::getInstance();
    // Fails because obtaining the store creates no file; in contrast, building the facade does.
    EXPECT_FALSE(memory->readFile());
    TempSettings::writeSettingsFile("");
    EXPECT_TRUE(memory->readFile());
    EXPECT_EQ(memory->MaxSize, 64);
}

// The line writers that writeFile() does without: one "%s=%d\n" or
// "%s=%f\n" line each, the longest float included; false on a stream that
// cannot be written.
TEST(Memory, WriteIntAndWriteFloatFormatOneLine) {
    // The four lines take 120 bytes, 64 of them for the longest float, so the buffer has room to
    // spare and stays zero-terminated.
    char text[256] = {};
    FILE* file = fmemopen(text, sizeof text, "w");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(Memory::writeInt(file, "Split0", 20));
    EXPECT_TRUE(Memory::writeInt(file, "edgeStretchLeft", -128));
    EXPECT_TRUE(Memory::writeFloat(file, "Calib_Ref_TL_SA", 0.1f));
    EXPECT_TRUE(Memory::writeFloat(file, "Calib_Ref_BL_SY", -FLT_MAX));
    // The stream is buffered, so the text is only sure to be in the array once it is closed;
    // comparing earlier could see an empty string.
    std::fclose(file);
    EXPECT_STREQ(text,
                 "Split0=20\n"
                 "edgeStretchLeft=-128\n"
                 "Calib_Ref_TL_SA=0.100000\n"
                 "Calib_Ref_BL_SY=-340282346638528859811704183484516925440.000000\n");

    // Opening for reading needs an existing file, so an empty one is created first.
    TempSettings::writeSettingsFile("");
    FILE* readOnly = std::fopen(TempSettings::filePath().c_str(), "r");
    ASSERT_NE(readOnly, nullptr);
    EXPECT_FALSE(Memory::writeInt(readOnly, "Split0", 20));
    EXPECT_FALSE(Memory::writeFloat(readOnly, "Calib_Ref_TL_SA", 0.1f));
    std::fclose(readOnly);
}

TEST(Memory, FileRoundTrip) {
    Memory* memory = Memory::getInstance();
    memory->Threshold = -3;
    // Six decimals are what the file format keeps, so this value survives the trip exactly; one
    // with more digits could come back slightly changed.
    memory->Calib_Ref_TR_SA = 0.123456f;
    ASSERT_TRUE(memory->writeFile());
    // Clearing both fields ensures that the values checked below can only come from the file.
    memory->Threshold = 0;
    memory->Calib_Ref_TR_SA = 0.0f;
    ASSERT_TRUE(memory->readFile());
    EXPECT_EQ(memory->Threshold, -3);
    EXPECT_EQ(memory->Calib_Ref_TR_SA, 0.123456f);
}

TEST(Memory, WriteKeepsTheFilePermissions) {
    TempSettings::writeSettingsFile("Split0=12\n");
    // A mode other than the 0644 of a newly created file, so a write that replaced the file
    // without carrying its mode over would be noticed.
    ASSERT_EQ(chmod(TempSettings::filePath().c_str(), 0600), 0);
    ASSERT_TRUE(Memory::getInstance()->writeFile());
    struct stat info {};
    ASSERT_EQ(stat(TempSettings::filePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The file said Split0=12, but nothing called readFile, so the store still had its defaults
    // and wrote those.
    EXPECT_EQ(TempSettings::readSettingsFile(), kDefaultFile);
}

// Counts direct entries, subdirectories included, without descending into them.
size_t filesIn(const std::string& dir) {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++count;
    return count;
}

TEST(Memory, WriteThatRunsOutOfSpaceKeepsTheOldFile) {
    TempSettings::writeSettingsFile("Split0=12\n");
    // A file-size limit fails the write part-way for any user, root included,
    // just as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    // The old file has 10 bytes and the full settings text 447, so a limit of 100 lets the write
    // begin but not finish.
    rlimit limit{100, 100};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    Memory* memory = Memory::getInstance();
    // Makes the new contents differ from the old, and the short old text must still be there
    // unchanged after the failure.
    memory->Split0 = 30;
    EXPECT_FALSE(memory->writeFile());
    EXPECT_EQ(TempSettings::readSettingsFile(), "Split0=12\n");
    EXPECT_EQ(filesIn(TempSettings::directory()), 1u) << "temporary file left behind";
}

TEST(Memory, WriteOverADirectoryFailsAndLeavesNoTemporaryFile) {
    const std::string target = TempSettings::directory() + "/settings.d";
    // A regular file cannot be renamed over a directory, so the failure comes when the new file
    // should take its place, after there may already be a temporary one to remove.
    std::filesystem::create_directory(target);
    Memory::setFilePath(target.c_str());
    EXPECT_FALSE(Memory::getInstance()->writeFile());
    EXPECT_TRUE(std::filesystem::is_directory(target));
    // The single entry is the settings.d directory itself; a leftover temporary file would make it
    // two.
    EXPECT_EQ(filesIn(TempSettings::directory()), 1u);
}

TEST(Memory, WriteIntoAMissingDirectoryFails) {
    Memory::setFilePath((TempSettings::directory() + "/missing/wrenconfig.ini").c_str());
    EXPECT_FALSE(Memory::getInstance()->writeFile());
    // The stored code is the system's errno value for a path that does not exist, so a host can
    // tell the user why saving failed.
    EXPECT_EQ(Memory::getLastWriteError(), ENOENT);
}

// setConfig and stopCalibrate report nothing; the host learns from the store
// whether their settings reached the file, and a later success clears it.
TEST(Memory, LastWriteErrorTellsTheHostWhetherTheFacadeSaved) {
    DspLib* lib = DspLib::getInstance();
    EXPECT_EQ(Memory::getLastWriteError(), 0);
    dspConfig config;
    lib->getConfig(&config);
    Memory::setFilePath((TempSettings::directory() + "/missing/wrenconfig.ini").c_str());
    lib->setConfig(config);
    EXPECT_EQ(Memory::getLastWriteError(), ENOENT);
    Memory::setFilePath(TempSettings::filePath().c_str());
    // stopCalibrate also writes the file, and with the path valid again its success has to reset
    // the ENOENT left by setConfig.
    lib->stopCalibrate();
    EXPECT_EQ(Memory::getLastWriteError(), 0);
    Memory::setFilePath(TempSettings::directory().c_str());  // a directory: cannot be replaced
    lib->stopCalibrate();
    // Only a non-zero code is required, so the test does not depend on which error the system
    // reports for this case.
    EXPECT_NE(Memory::getLastWriteError(), 0);
}

TEST(Memory, FilePathLookup) {
    // Null drops the path set explicitly, so that the lookup goes on to the environment variable
    // and then to the built-in default.
    Memory::setFilePath(nullptr);
    unsetenv("WREN_CONFIG");
    EXPECT_STREQ(Memory::getFilePath(), "/etc/wrenconfig.ini");
    // An empty variable counts as unset and must not lead to an empty path.
    setenv("WREN_CONFIG", "", 1);
    EXPECT_STREQ(Memory::getFilePath(), "/etc/wrenconfig.ini");
    setenv("WREN_CONFIG", "/tmp/from-env.ini", 1);
    EXPECT_STREQ(Memory::getFilePath(), "/tmp/from-env.ini");
    // WREN_CONFIG is still set at this point, so this shows that an explicit path takes precedence
    // over the environment.
    Memory::setFilePath("/tmp/explicit.ini");
    EXPECT_STREQ(Memory::getFilePath(), "/tmp/explicit.ini");
    // The path is static state, so the temporary file is put back to keep later writes away from
    // /tmp/explicit.ini.
    Memory::setFilePath(TempSettings::filePath().c_str());
}

}  // namespace
