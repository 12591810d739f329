// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// Writes the fuzz seed corpora from simulated touches: session inputs (a
// settling period, then a single touch, two fingers, or a calibration run;
// also with the robust or the quality profile: a finger, two close together,
// a palm),
// settings files and ReportMT inputs. Run from the project root:
//   build/fuzz/wren_make_seeds fuzz/corpus
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FrameBuilder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using wren::sim::Bump;
using wren::sim::FrameBuilder;
using wren::sim::LineSignal;

// Operation codes of fuzz_session (the first byte of each operation, mod 10).
constexpr std::uint8_t kFrames = 0;
constexpr std::uint8_t kWriteField = 7;
constexpr std::uint8_t kStartCalibrate = 8;
constexpr std::uint8_t kSwitchProfile = 10;  // then 1 robust, 2 quality
constexpr std::size_t kFrameBytes = 320;

void frames(Bytes& out, const LineSignal& a, const LineSignal& b, int groups) {
    const std::vector<unsigned char> frame = FrameBuilder().build(a, b);
    for (int g = 0; g < groups; ++g) {
        out.push_back(kFrames);
        out.push_back(15);  // the frame runs 16 times
        for (std::size_t i = 0; i < kFrameBytes; ++i)
            out.push_back(i < frame.size() ? frame[i] : 0);
    }
}

LineSignal line(std::vector<Bump> bumps) {
    LineSignal signal;
    signal.bumps = std::move(bumps);
    return signal;
}

void settle(Bytes& out) {
    frames(out, line({}), line({}), 30);
}

void save(const std::string& path, const Bytes& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::perror(path.c_str());
        return;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

Bytes text(const char* s) {
    return Bytes(s, s + std::string(s).size());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "fuzz/corpus";

    Bytes single;
    settle(single);
    frames(single, line({{0.3, 60, 3}}), line({{0.6, 60, 3}}), 20);
    frames(single, line({}), line({}), 4);
    save(dir + "/session/single-touch", single);

    Bytes dual;
    dual.insert(dual.end(), {kWriteField, 0, 2});  // senseMode = 2
    settle(dual);
    frames(dual, line({{0.25, 70, 3}, {0.75, 45, 3}}), line({{0.3, 70, 3}, {0.7, 45, 3}}), 20);
    save(dir + "/session/two-fingers", dual);

    Bytes calibration;
    settle(calibration);
    calibration.push_back(kStartCalibrate);
    const double targets[3][2] = {{0.1, 0.1}, {0.9, 0.1}, {0.1, 0.9}};
    for (const auto& t : targets) {
        frames(calibration, line({{t[0], 60, 3}}), line({{t[1], 60, 3}}), 10);
        frames(calibration, line({}), line({}), 2);
    }
    calibration.insert(calibration.end(), {9, 1});  // getCalibrateData, then stopCalibrate
    save(dir + "/session/calibration", calibration);

    // The profiles' stages: a finger, two fingers close together (the split
    // of one pulse in two), a palm landing with a finger.
    for (const std::uint8_t profile : {1, 2}) {
        const std::string suffix = profile == 1 ? "-robust" : "-quality";
        Bytes one = {kSwitchProfile, profile};
        one.insert(one.end(), single.begin(), single.end());
        save(dir + "/session/single-touch" + suffix, one);
        Bytes close = {kSwitchProfile, profile, kWriteField, 0, 2};
        settle(close);
        frames(close, line({{0.45, 60, 3}, {0.5, 60, 3}}), line({{0.5, 60, 3}, {0.55, 60, 3}}), 20);
        save(dir + "/session/close-pair" + suffix, close);
        Bytes palm = {kSwitchProfile, profile};
        settle(palm);
        frames(palm, line({{0.5, 50, 12}, {0.2, 60, 3}}), line({{0.4, 50, 12}, {0.8, 60, 3}}), 20);
        save(dir + "/session/palm" + suffix, palm);
    }

    save(dir + "/settings/defaults",
         text("EventEnable=1\nMaxSize=64\nSplit0=20\nSplit1=24\nSensitivity=10\nThreshold=10\n"
              "edgeStretchLeft=0\nedgeStretchTop=0\nedgeStretchRight=0\nedgeStretchBottom=0\n"
              "Calib_Ref_TL_SA=0.100000\nCalib_Ref_TL_SB=0.100000\nCalib_Ref_TL_SX=0.100000\n"
              "Calib_Ref_TL_SY=0.100000\nCalib_Ref_TR_SA=0.900000\nCalib_Ref_TR_SB=0.100000\n"
              "Calib_Ref_TR_SX=0.900000\nCalib_Ref_TR_SY=0.100000\nCalib_Ref_BL_SA=0.100000\n"
              "Calib_Ref_BL_SB=0.900000\nCalib_Ref_BL_SX=0.100000\nCalib_Ref_BL_SY=0.900000\n"));
    save(dir + "/settings/odd-lines",
         text(" MaxSize=48\nThreshold =7\nSplit0=99999999999\nCalib_Ref_TL_SA=1e39\n"));

    Bytes report;
    const float points[][2] = {{0.5f, 0.25f}, {0.5f, 0.25f}, {1.2f, -0.1f}, {0.0f, 1.0f}};
    for (const auto& p : points) {
        for (int contact = 0; contact < 2; ++contact) {
            const float x = p[0];
            const float y = p[1];
            const auto* xb = reinterpret_cast<const std::uint8_t*>(&x);
            const auto* yb = reinterpret_cast<const std::uint8_t*>(&y);
            report.insert(report.end(), xb, xb + 4);
            report.insert(report.end(), yb, yb + 4);
            report.push_back(2);
            report.push_back(2);
        }
    }
    save(dir + "/reportmt/press-move-off-screen", report);
    return 0;
}
