// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// A host killed at any moment while it rewrites its settings must leave one
// complete version of the file behind, the old one or the new one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

#include "DspLib.h"
#include "TempSettings.h"

namespace {

// Forks a child that rewrites the settings file in an endless loop, kills it after a random delay
// of 0 to 3000 microseconds and compares the file with two texts recorded beforehand. Both configs
// start from the live one and differ in two fields, which is enough to tell the texts apart. The
// parent reads the file only after waitpid has reaped the child, so no writer is left running
// during the comparison.
dspConfig version(signed char threshold, float tlSa) {
    dspConfig config;
    DspLib::getInstance()->getConfig(&config);
    config.Threshold = threshold;
    config.Calib_Ref_TL_SA = tlSa;
    return config;
}

TEST(SettingsCrash, KillDuringRepeatedSetConfigLeavesAWholeFile) {
    DspLib* lib = DspLib::getInstance();
    const dspConfig first = version(11, 0.125f);
    const dspConfig second = version(-99, 0.875f);
    lib->setConfig(second);
    const std::string secondText = TempSettings::readSettingsFile();
    lib->setConfig(first);
    const std::string firstText = TempSettings::readSettingsFile();
    ASSERT_NE(firstText, secondText);

    std::mt19937 random(20261223);
    int killedMidRun = 0;
    constexpr int kKills = 300;
    for (int round = 0; round < kKills; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            const char go = 1;
            // The byte tells the parent that the child runs, so the delay starts at the loop and
            // not at the fork.
            if (write(ready[1], &go, 1) != 1) _exit(3);
            for (;;) {
                lib->setConfig(second);
                lib->setConfig(first);
            }
        }
        // With the parent's write end closed, a child that dies early makes the read below return
        // 0 and fail, where it would otherwise block.
        close(ready[1]);
        char go = 0;
        ASSERT_EQ(read(ready[0], &go, 1), 1);
        close(ready[0]);
        usleep(std::uniform_int_distribution<int>(0, 3000)(random));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ++killedMidRun;

        const std::string text = TempSettings::readSettingsFile();
        ASSERT_TRUE(text == firstText || text == secondText)
            << "round " << round << ": file holds " << text.size() << " bytes:\n"
            << text;
    }
    EXPECT_EQ(killedMidRun, kKills);
}

}  // namespace
