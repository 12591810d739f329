// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// Every test process gets its own settings directory, so no test reads or
// writes /etc and no two tests share a settings file.
#include <gtest/gtest.h>

#include "TempSettings.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    TempSettings::install();
    const int result = RUN_ALL_TESTS();
    TempSettings::removeAll();
    return result;
}
