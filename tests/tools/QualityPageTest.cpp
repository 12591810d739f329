// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// wren quality's page in a real browser: Debian's chromium loads it headless,
// the DOM it builds carries the same table as --json, every row has its
// picture, and a screenshot is taken (kept in $WREN_QUALITY_SCREENSHOTS
// when set, for a person to look at).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>
#include <string>

#include "Chromium.h"
#include "RunWren.h"

using wren_test::runWren;
using wren_test::scratch;
using wren_test::slurp;

namespace {

class QualityPageInBrowser : public ::testing::Test {
  protected:
    void SetUp() override {
        chromium = wren_test::findChromium();
        if (chromium.empty())
            GTEST_SKIP() << "SKIPPED: chromium is not installed (no chromium on PATH and no "
                            "WREN_CHROMIUM), so the quality page is not tested in a browser";
    }
    std::string chromium;
};

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

}  // namespace

TEST_F(QualityPageInBrowser, PageCarriesTheTableAndAPicturePerRow) {
    const std::string page = scratch("quality.html");
    const auto html = runWren("quality -j 4 --seed 3 --html " + page);
    ASSERT_EQ(html.exit, 0) << html.err;
    const auto json = runWren("quality -j 4 --seed 3 --json");
    ASSERT_EQ(json.exit, 0) << json.err;
    const nlohmann::json table = nlohmann::json::parse(json.out);
    const std::string written = slurp(page);
    // Self-contained: links only to its own sections, nothing fetched (the
    // SVG namespace is a name, not an address).
    for (const char* outside : {"src=", "https:", "@import", "url("})
        EXPECT_EQ(written.find(outside), std::string::npos) << outside;
    EXPECT_EQ(count(written, "http:"), count(written, "xmlns=\"http://www.w3.org/2000/svg\""));
    EXPECT_EQ(count(written, "href=\""), count(written, "href=\"#plot-"));

    const std::string dom = scratch("quality-dom.html");
    const std::string command = wren_test::chromiumCommand(chromium, scratch("chromium-profile")) +
                                " --dump-dom 'file://" + page + "' > '" + dom + "' 2> /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string loaded = slurp(dom);
    ASSERT_FALSE(loaded.empty());
    const auto& rows = table["rows"];
    ASSERT_GE(rows.size(), 25u);
    EXPECT_NE(loaded.find(std::to_string(table["passed"].get<int>()) + " of " +
                          std::to_string(rows.size()) + " requirements pass"),
              std::string::npos);
    for (const auto& row : rows) {
        const std::string id = row["id"];
        const std::size_t tr = loaded.find("<tr id=\"row-" + id + "\">");
        ASSERT_NE(tr, std::string::npos) << id;
        const std::string line = loaded.substr(tr, loaded.find("</tr>", tr) - tr);
        EXPECT_NE(line.find(row["requirement"].get<std::string>()), std::string::npos) << line;
        EXPECT_NE(line.find(row["pass"].get<bool>() ? ">pass<" : ">FAIL<"), std::string::npos)
            << line;
        // Each row's section holds at least one picture.
        const std::size_t section = loaded.find("<section id=\"plot-" + id + "\">");
        ASSERT_NE(section, std::string::npos) << id;
        const std::size_t end = loaded.find("</section>", section);
        EXPECT_NE(loaded.substr(section, end - section).find("<svg"), std::string::npos) << id;
    }

    const char* dir = std::getenv("WREN_QUALITY_SCREENSHOTS");
    const std::string png =
        (dir != nullptr && *dir != '\0' ? std::string(dir) : scratch("")) + "/quality.png";
    const std::string shot = wren_test::chromiumCommand(chromium, scratch("chromium-profile")) +
                             " --window-size=1200,2400 --screenshot='" + png + "' 'file://" + page +
                             "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(shot.c_str()), 0) << shot;
    const std::string bytes = slurp(png);
    ASSERT_GT(bytes.size(), 20000u) << png;
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
}
