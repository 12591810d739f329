// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>

#include "CommandSupport.h"
#include "HtmlEscape.h"
#include "OutputRecordWriter.h"
#include "SvgPlot.h"

using wren::tools::OutputRecordWriter;

namespace {

// Checks the text that the tools' output helpers produce: CSV and JSON lines, the SVG plot and
// HTML escaping, plus the parsing of format names and screen sizes. Output goes to string streams,
// so each test compares text in memory. The record built here feeds the CSV, JSON and plot tests,
// and its values are spelled out again in their expectations, so the two must change together.
dspOutData record() {
    dspOutData d;
    d.x1 = 0.1f;
    d.y1 = 0.75f;
    d.state1 = 2;
    d.x2 = 1.0f / 3.0f;
    d.y2 = 0.0f;
    d.state2 = 0;
    d.touchCount = 1;
    return d;
}

}  // namespace

TEST(OutputRecordWriter, CsvHasOneHeaderAndExactFloats) {
    std::ostringstream out;
    OutputRecordWriter writer(out, OutputRecordWriter::Format::Csv);
    writer.write(0, 1780315200000000LL, record());
    writer.write(1, 1780315200010000LL, dspOutData{});
    // Two writes give one header. Floats appear in the fewest digits that read back to the same
    // float: 0.1f as 0.1, and a third as 0.33333334.
    EXPECT_EQ(out.str(),
              "frame,timestamp_us,x1,y1,state1,x2,y2,state2,touch_count\n"
              "0,1780315200000000,0.1,0.75,2,0.33333334,0,0,1\n"
              "1,1780315200010000,0,0,0,0,0,0,0\n");
}

TEST(OutputRecordWriter, JsonLinesParseBackToTheSameFloats) {
    std::ostringstream out;
    OutputRecordWriter writer(out, OutputRecordWriter::Format::Jsonl);
    dspOutData odd = record();
    // Only the second line gets the NaN, so the first still checks ordinary numbers.
    odd.y2 = std::numeric_limits<float>::quiet_NaN();
    writer.write(3, 42, record());
    writer.write(4, 43, odd);
    std::istringstream in(out.str());
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    const nlohmann::json j = nlohmann::json::parse(line);
    EXPECT_EQ(j["frame"], 3);
    EXPECT_EQ(j["timestamp_us"], 42);
    // Narrowing to float matters: the decimal text parsed as a double need not equal the float's
    // exact value, but it must round to the same float.
    EXPECT_EQ(static_cast<float>(j["x2"].get<double>()), 1.0f / 3.0f);
    EXPECT_EQ(j["state1"], 2);
    EXPECT_EQ(j["touch_count"], 1);
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_TRUE(nlohmann::json::parse(line)["y2"].is_null());  // NaN has no JSON number
}

TEST(OutputRecordWriter, FormatNames) {
    // Starts as Csv so that the Jsonl result below proves parseFormat stored it.
    OutputRecordWriter::Format f = OutputRecordWriter::Format::Csv;
    EXPECT_TRUE(OutputRecordWriter::parseFormat("jsonl", &f));
    EXPECT_EQ(f, OutputRecordWriter::Format::Jsonl);
    EXPECT_FALSE(OutputRecordWriter::parseFormat("json", &f));
}

TEST(ScreenMm, ParsesWidthByHeight) {
    double w = 0, h = 0;
    EXPECT_TRUE(wren::tools::parseScreenMm("223x126", &w, &h));
    EXPECT_EQ(w, 223.0);
    EXPECT_EQ(h, 126.0);
    EXPECT_TRUE(wren::tools::parseScreenMm("80.5X60", &w, &h));
    EXPECT_EQ(w, 80.5);
    // Both sides must be plain positive decimals: "0x100" fails whether read as hex or as a zero
    // width, and signs, blanks and exponents are refused too.
    for (const char* bad :
         {"", "223", "223x", "x126", "223x126x3", "0x100", "-5x100", "223 x 126", "1e9x1"})
        EXPECT_FALSE(wren::tools::parseScreenMm(bad, &w, &h)) << bad;
}

TEST(SvgPlot, DrawsTruthPointersAndTimeLine) {
    wren::sim::CaptureHeader header;
    header.truthFingers = 1;
    header.source = "a <test> & more";
    wren::tools::SvgPlot plot(header, 16.0 / 9.0);
    for (int i = 0; i < 10; ++i) {
        dspOutData out = record();
        // The truth finger is down from sample 3, the reported pointer from sample 5.
        out.state1 = i < 5 ? 0 : 2;
        plot.add(1000000 + i * 10000, {{0.2 + i * 0.01, 0.5, i >= 3}}, out);
    }
    std::ostringstream svg;
    plot.write(svg);
    const std::string text = svg.str();
    // Searching backwards from position 0 can match only at the very start.
    EXPECT_EQ(text.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
    EXPECT_NE(text.find("a &lt;test&gt; &amp; more"), std::string::npos);
    EXPECT_NE(text.find("#1f77b4"), std::string::npos);  // pointer 1
    EXPECT_NE(text.find("finger 1"), std::string::npos);
    // Pointer 2 is named although its state is 0 in every sample.
    EXPECT_NE(text.find("pointer 2"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 7), "</svg>\n");
}

TEST(HtmlEscape, LeavesNoMarkupOrQuoteOfTheText) {
    const struct {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"plain text 1.5 mm", "plain text 1.5 mm"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"a & b &amp;", "a &amp; b &amp;amp;"},
        {"say \"x\" or 'y'", "say &quot;x&quot; or &#39;y&#39;"},
        {"", ""},
    };
    // Text that already holds an entity is escaped again, so "&amp;" becomes "&amp;amp;" and
    // displays as it was written.
    for (const auto& c : cases) EXPECT_EQ(wren::tools::htmlEscape(c.text), c.escaped) << c.text;
}
