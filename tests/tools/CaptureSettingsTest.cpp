// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// Captures carry the settings they were made with: record stores the
// settings file's 22 and the named settings in force, and replay starts
// from them unless --config or --set say otherwise.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "CaptureReader.h"
#include "CaptureWriter.h"
#include "RunWren.h"
#include "TempSettings.h"

namespace {

std::string path(const std::string& name) {
    return wren_test::scratch(name);
}

using wren_test::slurp;
using wren_test::spit;

using Outcome = wren_test::RunResult;

Outcome run(const std::string& args) {
    return wren_test::runWren(args, "", "WREN_CONFIG='" + path("deployed.ini") + "'");
}

wren::sim::Capture read(const std::string& text) {
    std::istringstream in(text);
    wren::sim::Capture capture;
    wren::sim::CaptureError error;
    EXPECT_TRUE(wren::sim::CaptureReader::readAll(in, &capture, &error)) << error.message();
    return capture;
}

std::map<std::string, std::string> settingsOf(const wren::sim::Capture& capture) {
    std::map<std::string, std::string> out;
    for (const auto& s : capture.header.settings) out[s.name] = s.value;
    return out;
}

// Frames of a simulated run as raw bytes, as the device sends them.
std::string rawFrames(const wren::sim::Capture& capture) {
    std::string bytes;
    for (const auto& f : capture.frames) bytes.append(f.bytes.begin(), f.bytes.end());
    return bytes;
}

// Output records (csv) with at least one pointer touching.
int touchFrames(const std::string& csv) {
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);  // header
    int touched = 0;
    while (std::getline(in, line)) touched += line.back() != '0';
    return touched;
}

}  // namespace

TEST(CaptureSettings, RecordStoresTheSettingsFileAndTheNamedSettings) {
    // A 56-sample frame, which the device sends as 64 bytes.
    ASSERT_EQ(
        run("simulate tap --frame-size 56 --split0 18 --split1 18 -o " + path("t56.capture")).exit,
        0);
    const wren::sim::Capture simulated = read(slurp(path("t56.capture")));
    spit(path("frames.bin"), rawFrames(simulated));
    spit(path("device.ini"),
         "MaxSize=56\nSplit0=18\nSplit1=18\nThreshold=12\nCalib_Ref_TL_SA=0.123457\n");
    const Outcome r = run("record --input " + path("frames.bin") + " --config " +
                          path("device.ini") + " --set smoothTime=0.3 -o " + path("rec.capture"));
    ASSERT_EQ(r.exit, 0) << r.err;
    const wren::sim::Capture recorded = read(slurp(path("rec.capture")));
    EXPECT_EQ(recorded.header.frameSize, 56);
    EXPECT_EQ(recorded.header.frameBytes, 64);
    EXPECT_EQ(recorded.header.split0, 18);
    EXPECT_EQ(recorded.header.split1, 18);
    ASSERT_EQ(recorded.frames.size(), simulated.frames.size());
    EXPECT_EQ(recorded.frames.back().bytes, simulated.frames.back().bytes);
    auto settings = settingsOf(recorded);
    EXPECT_EQ(settings.size(), recorded.header.settings.size()) << "each name once";
    EXPECT_EQ(settings["MaxSize"], "56");
    EXPECT_EQ(settings["Threshold"], "12");
    EXPECT_EQ(settings["Sensitivity"], "10");            // the default, also stored
    EXPECT_EQ(settings["Calib_Ref_TL_SA"], "0.123457");  // the float the library read
    EXPECT_EQ(settings["smoothTime"], "0.3");
    EXPECT_EQ(settings["senseMode"], "1");
    EXPECT_EQ(slurp(path("device.ini")),
              "MaxSize=56\nSplit0=18\nSplit1=18\nThreshold=12\nCalib_Ref_TL_SA=0.123457\n")
        << "read, never written";

    // The command line wins over the file; the bytes follow the frame size.
    const Outcome sized =
        run("record --input " + path("frames.bin") + " --config " + path("device.ini") +
            " --frame-size 20 --split0 6 --split1 6 --count 10 -o " + path("rec20.capture"));
    ASSERT_EQ(sized.exit, 0) << sized.err;
    const wren::sim::Capture twenty = read(slurp(path("rec20.capture")));
    EXPECT_EQ(twenty.header.frameBytes, 30) << "20 + (40 - 20) / 2";
    settings = settingsOf(twenty);
    EXPECT_EQ(settings["MaxSize"], "20");
    EXPECT_EQ(settings["Split0"], "6");
}

TEST(CaptureSettings, RecordWithoutASettingsFileStoresTheDefaults) {
    spit(path("frames.bin"), std::string(64 * 3, '\x10'));
    const Outcome r = run("record --input " + path("frames.bin"));
    ASSERT_EQ(r.exit, 0) << r.err;
    const wren::sim::Capture recorded = read(r.out);
    EXPECT_EQ(recorded.header.frameSize, 64);
    EXPECT_EQ(recorded.header.split0, 20);
    EXPECT_EQ(settingsOf(recorded)["Calib_Ref_BL_SB"], "0.9");
    EXPECT_EQ(recorded.frames.size(), 3u);
}

// The settings a capture was made with decide what replay reports: a
// threshold no touch reaches silences the tap, until --config or --set
// put another in force.
TEST(CaptureSettings, ReplayStartsFromTheCapturesSettingsUnlessOverridden) {
    ASSERT_EQ(run("simulate tap -o " + path("tap.capture")).exit, 0);
    wren::sim::Capture capture = read(slurp(path("tap.capture")));
    const Outcome plain = run("replay " + path("tap.capture"));
    ASSERT_EQ(plain.exit, 0) << plain.err;
    const int touched = touchFrames(plain.out);
    ASSERT_GT(touched, 20);

    capture.header.settings = {{"Threshold", "127"}, {"smoothTime", "0.2"}};
    std::ostringstream text;
    wren::sim::CaptureWriter::write(text, capture);
    spit(path("deaf.capture"), text.str());
    const Outcome deaf = run("replay " + path("deaf.capture"));
    ASSERT_EQ(deaf.exit, 0) << deaf.err;
    EXPECT_EQ(touchFrames(deaf.out), 0);

    spit(path("normal.ini"), "Threshold=10\n");
    const Outcome configured =
        run("replay " + path("deaf.capture") + " --config " + path("normal.ini"));
    ASSERT_EQ(configured.exit, 0) << configured.err;
    EXPECT_GT(touchFrames(configured.out), 20) << "--config replaces the capture's file settings";

    // A named setting of the capture, overridden by --set: the active area
    // drops every point outside its box.
    capture.header.settings = {{"areaMode", "0"}, {"areaLeft", "0.9"}};
    std::ostringstream boxed;
    wren::sim::CaptureWriter::write(boxed, capture);
    spit(path("boxed.capture"), boxed.str());
    EXPECT_EQ(touchFrames(run("replay " + path("boxed.capture")).out), 0);
    EXPECT_GT(touchFrames(run("replay " + path("boxed.capture") + " --set areaLeft=0").out), 20);
}

TEST(CaptureSettings, ReplayRefusesASettingItDoesNotKnow) {
    ASSERT_EQ(run("simulate tap -o " + path("tap.capture")).exit, 0);
    wren::sim::Capture capture = read(slurp(path("tap.capture")));
    const struct {
        wren::sim::CaptureSetting setting;
        const char* says;
    } cases[] = {
        {{"flux", "1"}, "the capture sets flux, which this wren does not know"},
        {{"Threshold", "1.5"}, "Threshold=1.5 is not a whole number"},
        {{"areaLeft", "7"}, "areaLeft"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        capture.header.settings = {c.setting};
        std::ostringstream text;
        wren::sim::CaptureWriter::write(text, capture);
        spit(path("odd.capture"), text.str());
        const Outcome r = run("replay " + path("odd.capture"));
        EXPECT_EQ(r.exit, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

// A raw file goes at full speed: the capture's timestamps are all but equal
// and the library would see no time pass, so record says so; a few frames
// are no evidence either way.
TEST(CaptureSettings, RecordWarnsWhenFramesComeFasterThanRealTime) {
    spit(path("many.bin"), std::string(64 * 1000, '\x10'));
    spit(path("few.bin"), std::string(64 * 10, '\x10'));
    const Outcome many = run("record --input " + path("many.bin") + " -o " + path("many.capture"));
    EXPECT_EQ(many.exit, 0);
    EXPECT_EQ(many.err, "wren record: warning: " + path("many.bin") +
                            " delivers frames faster than real time; the library's slow clock "
                            "needs real time or timestamps, so frames read at full speed give no "
                            "touches (record the device itself, or replay a capture, which "
                            "carries timestamps)\n");
    EXPECT_EQ(read(slurp(path("many.capture"))).frames.size(), 1000u) << "and records them all";
    const Outcome few = run("record --input " + path("few.bin") + " -o " + path("few.capture"));
    EXPECT_EQ(few.exit, 0);
    EXPECT_EQ(few.err, "");
}
