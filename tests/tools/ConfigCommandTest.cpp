// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// wren config: what the settings check reports, and the command's reading
// and writing of the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wren/Memory.h>
#include "RunWren.h"
#include "SettingsLint.h"

using wren_test::runWren;
using wren_test::scratch;
using wren_test::slurp;
using wren_test::spit;

namespace {

// The 22 keys in the order, number format and line ends that config set must write back: the tests
// compare a written file with this text byte for byte. It must also give no finding of its own,
// since the lint cases put one odd line before it and the refusal cases expect the file to stay
// exactly this. Threshold is its sixth line.
std::string defaultFile() {
    return "EventEnable=1\nMaxSize=64\nSplit0=20\nSplit1=24\nSensitivity=10\nThreshold=10\n"
           "edgeStretchLeft=0\nedgeStretchTop=0\nedgeStretchRight=0\nedgeStretchBottom=0\n"
           "Calib_Ref_TL_SA=0.100000\nCalib_Ref_TL_SB=0.100000\nCalib_Ref_TL_SX=0.100000\n"
           "Calib_Ref_TL_SY=0.100000\nCalib_Ref_TR_SA=0.900000\nCalib_Ref_TR_SB=0.100000\n"
           "Calib_Ref_TR_SX=0.900000\nCalib_Ref_TR_SY=0.100000\nCalib_Ref_BL_SA=0.100000\n"
           "Calib_Ref_BL_SB=0.900000\nCalib_Ref_BL_SX=0.100000\nCalib_Ref_BL_SY=0.900000\n";
}

struct LintCase {
    const char* name;
    std::string prefix;  // put before the 22 plain lines
    int line;            // where the finding must be
    const char* says;    // part of its message
};

TEST(SettingsLint, FindsEveryLineTheLibraryMisreads) {
    // 63 characters, then "Threshold=3": the library's second piece of
    // this comment is a plain line.
    const std::string longComment = "; " + std::string(61, '-') + "Threshold=3\n";
    const std::vector<LintCase> cases = {
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "EventEnable=1\n",
         1, "byte-order mark"},
        {"byte-order mark sets 0",
         "\xEF\xBB\xBF"
         "EventEnable=1\n",
         1, "sets EventEnable to 0"},
        {"comment naming a key", "# lower Threshold on the bench unit\n", 1,
         "comment \"# lower Threshold on the bench unit\" names Threshold: the library sets "
         "Threshold to 0"},
        {"indented line", "  MaxSize=64\n", 1, "sets MaxSize to 0"},
        {"key inside a value", "note=Split1 is line B\n", 1, "names Split1"},
        {"malformed value", "Split0=twenty\n", 1, "is not a number: the library reads Split0 as 0"},
        {"long line in pieces", longComment, 1, "longer than 63 characters"},
        {"key in the second piece", longComment, 1, "sets Threshold to 3"},
        {"set twice", "Threshold=7\n", 7, "Threshold is set again (first on line 1)"},
    };
    // A case passes when one finding has both the line and the text. Other findings are ignored,
    // because one odd line can cause several.
    for (const LintCase& c : cases) {
        const auto findings = wren::tools::lintSettingsText(c.prefix + defaultFile());
        bool found = false;
        for (const auto& f : findings)
            found = found || (f.line == c.line && f.message.find(c.says) != std::string::npos);
        EXPECT_TRUE(found) << c.name;
    }
    // The loop above would also pass if plain lines were reported, so the plain file alone must
    // give nothing.
    EXPECT_TRUE(wren::tools::lintSettingsText(defaultFile()).empty());
    // With 21 of the 22 keys absent there is still just one finding, which lists them together in
    // file order.
    const auto missing = wren::tools::lintSettingsText("Threshold=9\n");
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_NE(missing[0].message.find("EventEnable, MaxSize, Split0"), std::string::npos);
}

TEST(SettingsLint, WarnsAboutValuesThatStopEveryFrame) {
    Memory& memory = *Memory::getInstance();
    // Line A gets MaxSize - Split1 samples: 64 - 58 = 6 and 256 - 20 = 236. The splits 40 and 30
    // add up to 70, more than 64.
    const struct {
        int maxSize, split0, split1;
        const char* says;  // nullptr: nothing to report
    } cases[] = {
        {64, 20, 24, nullptr},
        {0, 20, 24, "MaxSize 0: the library ignores every frame"},
        {300, 20, 24, "MaxSize 300: the library ignores every frame"},
        {64, 40, 30, "do not fit MaxSize 64"},
        {64, 2, 58, "line A has 6 samples"},
        {256, 64, 20, "line A has 236 samples: only the first 128 are used"},
    };
    for (const auto& c : cases) {
        // Memory is a single shared instance, so every case sets all three values and none carries
        // over from the case before.
        memory.MaxSize = c.maxSize;
        memory.Split0 = c.split0;
        memory.Split1 = c.split1;
        const auto findings = wren::tools::lintSettingsValues(memory);
        if (c.says == nullptr) {
            EXPECT_TRUE(findings.empty()) << c.maxSize;
            continue;
        }
        // Exactly one: with MaxSize 0 the splits do not fit either, but only the MaxSize finding
        // may appear. Stopping here also keeps findings[0] from reading an empty vector.
        ASSERT_EQ(findings.size(), 1u) << c.says;
        EXPECT_NE(findings[0].message.find(c.says), std::string::npos) << findings[0].message;
    }
}

TEST(ConfigCommand, SetWritesTheLibrarysFileAndShowReadsItBack) {
    const std::string file = scratch("device.ini");
    spit(file, "# Threshold tuned for unit 7\n" + defaultFile());
    const auto set = runWren("config set --config " + file + " Threshold=14 Calib_Ref_TL_SA=0.125");
    ASSERT_EQ(set.exit, 0) << set.err;
    EXPECT_EQ(set.out, "Threshold=14\nCalib_Ref_TL_SA=0.125000\n");
    // The comment was reported before it was dropped.
    EXPECT_NE(set.err.find("line 1: comment"), std::string::npos) << set.err;
    // Built without the comment line, so the comparison shows that the comment is gone and that
    // the 20 lines not named in the command are unchanged.
    std::string expected = defaultFile();
    // 12 and 24 are the lengths of the old texts and must change with them, or part of a value is
    // left behind.
    expected.replace(expected.find("Threshold=10"), 12, "Threshold=14");
    expected.replace(expected.find("Calib_Ref_TL_SA=0.100000"), 24, "Calib_Ref_TL_SA=0.125000");
    EXPECT_EQ(slurp(file), expected);

    const auto show = runWren("config show --config " + file);
    ASSERT_EQ(show.exit, 0) << show.err;
    // The space after the number keeps a longer value such as 140 from matching.
    EXPECT_NE(show.out.find("Threshold=14 "), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("default 10 (changed)"), std::string::npos);
    // Passes only when the text is found: Sensitivity was not in the command and must still be 10.
    EXPECT_EQ(show.out.find("Sensitivity=10 ") == std::string::npos, false);
    // What set wrote must give no finding when it is read back.
    EXPECT_TRUE(show.err.empty()) << show.err;
}

TEST(ConfigCommand, SetRefusesBadInputAndLeavesTheFileAlone) {
    const std::string file = scratch("device.ini");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Threshold=0", "Threshold 0 is out of range (1 to 127)"},
        {"MaxSize=0", "MaxSize 0 is out of range (9 to 256)"},
        {"Threshold=1.5", "is not a whole number"},
        {"Calib_Ref_TL_SA=1.5", "out of range"},
        {"Bogus=1", "unknown key \"Bogus\""},
        {"Threshold", "is not KEY=VALUE"},
        {"Split0=50", "do not fit MaxSize 64"},
    };
    // A valid Sensitivity=12 comes before each bad assignment, so an unchanged file proves that
    // nothing is written unless the whole command is accepted. Split0=50 is refused only in
    // combination: 50 + 24 = 74 exceeds MaxSize 64.
    for (const auto& [assignment, says] : cases) {
        spit(file, defaultFile());
        const auto r = runWren("config set --config " + file + " Sensitivity=12 " + assignment);
        // Refused input exits with 2; a file that cannot be read exits with 1, as the last test
        // checks.
        EXPECT_EQ(r.exit, 2) << assignment;
        EXPECT_NE(r.err.find(says), std::string::npos) << assignment << ": " << r.err;
        EXPECT_EQ(slurp(file), defaultFile()) << assignment;
    }
}

TEST(ConfigCommand, ShowReportsMisreadLinesWithTheValueTheLibraryUses) {
    const std::string file = scratch("odd.ini");
    spit(file,
         "\xEF\xBB\xBF"
         "EventEnable=1\nMaxSize=0\n# Threshold raised\n");
    const auto r = runWren("config show --config " + file);
    // Findings do not make show fail: they go to stderr, while the values go to stdout.
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find("EventEnable=0 "), std::string::npos) << r.out;
    // No line here assigns Threshold. The 0 comes from the comment that names it, not from the
    // default of 10.
    EXPECT_NE(r.out.find("Threshold=0 "), std::string::npos);
    for (const char* says : {"line 1: starts with a byte-order mark",
                             "line 3: comment \"# Threshold raised\" names Threshold",
                             "MaxSize 0: the library ignores every frame"}) {
        EXPECT_NE(r.err.find(says), std::string::npos) << says << "\n" << r.err;
    }
    const auto missing = runWren("config show --config " + scratch("none.ini"));
    EXPECT_EQ(missing.exit, 1);
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos);
}

}  // namespace
