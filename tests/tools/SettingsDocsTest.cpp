// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// docs/settings.md stays in step with the settings tables: its reference
// section is exactly what `wren config reference` prints from them, and every
// settings-file key has its measured example.
#include <gtest/gtest.h>

#include <string>

#include "RunWren.h"
#include "SettingsCatalog.h"

using wren_test::runWren;
using wren_test::slurp;

namespace {

const std::string kBegin = "<!-- BEGIN wren config reference";
const std::string kEnd = "<!-- END wren config reference -->";

TEST(SettingsDocs, ReferenceIsTheTablesOwnAndEveryKeyHasAnExample) {
    const std::string doc = slurp(WREN_SOURCE_DIR "/docs/settings.md");
    ASSERT_FALSE(doc.empty());
    const std::size_t begin = doc.find(kBegin);
    const std::size_t end = doc.find(kEnd);
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    const std::size_t start = doc.find('\n', begin) + 1;
    const auto reference = runWren("config reference");
    ASSERT_EQ(reference.exit, 0);
    EXPECT_EQ(doc.substr(start, end - start), reference.out)
        << "docs/settings.md is out of step with the settings tables: replace the part between "
           "the BEGIN and END lines with the output of `wren config reference` (and add a "
           "row to the stage table and an example for a new setting)";
    for (const wren::tools::FileSetting& setting : wren::tools::fileSettings())
        EXPECT_NE(doc.find("#### `" + std::string(setting.key) + "`"), std::string::npos)
            << setting.key << " has no measured example";
}

}  // namespace
