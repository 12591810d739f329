// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// wren detect on simulated touch frames of several sizes and splits, fed
// through a pseudo-terminal as a serial frame would send them, some read
// from part way into a frame.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <wren/DspLib.h>

#include "DetectCommand.h"
#include "Scenario.h"
#include "Simulator.h"
#include "StreamLayout.h"

using wren::tools::DetectOptions;

namespace {

struct Layout {
    int maxSize, split0, split1;
    int startByte;  // the stream is read from this byte of the first frame on
};

void PrintTo(const Layout& l, std::ostream* out) {
    *out << "MaxSize " << l.maxSize << " split " << l.split0 << "/" << l.split1 << " from byte "
         << l.startByte;
}

// Untouched for 1.5 s, then a slide along the top edge and one along the
// left edge, 3 s each, the finger lifted for 0.5 s after each.
std::vector<unsigned char> detectStream(const Layout& l) {
    wren::sim::Scenario scenario;
    scenario.name = "detect";
    scenario.durationS = 8.0;
    wren::sim::Stroke top;
    top.downS = 1.5;
    top.upS = 4.5;
    top.path = wren::sim::Scenario::line({0.02, 0.03}, {0.98, 0.03}, 1.5, 4.5);
    wren::sim::Stroke left;
    left.downS = 5.0;
    left.upS = 8.0;
    left.path = wren::sim::Scenario::line({0.03, 0.02}, {0.03, 0.98}, 5.0, 8.0);
    scenario.fingers = {{top, left}};
    scenario.durationS = 8.6;
    wren::sim::SimulatorOptions options;
    options.frame = {l.maxSize, l.split0, l.split1};
    wren::sim::Simulator simulator(scenario, options);
    std::vector<unsigned char> stream;
    wren::sim::CaptureFrame frame;
    while (simulator.next(&frame))
        stream.insert(stream.end(), frame.bytes.begin(), frame.bytes.end());
    stream.erase(stream.begin(), stream.begin() + l.startByte);
    return stream;
}

struct DetectRun {
    int code = -1;
    std::string out;
    std::string prompts;
};

// Runs wren detect on a pty whose other side gets bytes once the command
// has put it in raw mode.
DetectRun detectOnPty(const std::vector<unsigned char>& stream, bool frameOnly = false) {
    int master = -1, slave = -1;
    char name[128] = {};
    EXPECT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    std::thread writer([&] {
        termios mode{};
        do {
            std::this_thread::yield();
            ::tcgetattr(master, &mode);
        } while ((mode.c_lflag & ICANON) != 0);
        std::size_t at = 0;
        while (at < stream.size()) {
            const ssize_t n =
                ::write(master, stream.data() + at, std::min<std::size_t>(997, stream.size() - at));
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        // Waits until the command has read it all: then its side closes.
    });
    DetectOptions options;
    options.input = name;
    options.frameOnly = frameOnly;
    std::FILE* out = std::tmpfile();
    std::FILE* prompts = std::tmpfile();
    DetectRun run;
    run.code = wren::tools::runDetect(options, out, prompts);
    ::close(master);  // ends a writer still blocked on a full pty
    writer.join();
    ::close(slave);
    for (auto [file, text] : {std::pair{out, &run.out}, std::pair{prompts, &run.prompts}}) {
        std::rewind(file);
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text->append(buffer, n);
        std::fclose(file);
    }
    return run;
}

class DetectLayout : public testing::TestWithParam<Layout> {};

TEST_P(DetectLayout, FindsFrameLengthAndSplit) {
    const Layout& l = GetParam();
    const DetectRun run = detectOnPty(detectStream(l));
    ASSERT_EQ(run.code, 0) << run.prompts;
    const int bytes = DspLib::requiredBufferSize(l.maxSize);
    EXPECT_NE(run.out.find("# frame-bytes " + std::to_string(bytes) + "\n"), std::string::npos)
        << run.out;
    const std::string settings = "MaxSize=" + std::to_string(l.maxSize) +
                                 "\nSplit0=" + std::to_string(l.split0) +
                                 "\nSplit1=" + std::to_string(l.split1) + "\n";
    EXPECT_NE(run.out.find(settings), std::string::npos) << run.out << run.prompts;
}

INSTANTIATE_TEST_SUITE_P(Layouts, DetectLayout,
                         testing::Values(Layout{64, 20, 24, 0}, Layout{64, 20, 24, 17},
                                         Layout{56, 18, 20, 5}, Layout{32, 10, 12, 0},
                                         Layout{128, 40, 48, 3}, Layout{16, 6, 6, 0},
                                         Layout{100, 30, 40, 61}, Layout{40, 20, 20, 0}));

// Bytes that never repeat have no frame: a clear error, not a guess.
TEST(Detect, RandomBytesHaveNoFrameLength) {
    std::vector<unsigned char> noise(20000);
    std::uint32_t state = 99;
    for (unsigned char& b : noise)
        b = static_cast<unsigned char>((state = state * 1103515245u + 12345u) >> 24);
    const DetectRun run = detectOnPty(noise, true);
    EXPECT_EQ(run.code, 1);
}

// The period from the readings alone, over the frame lengths the library reads.
TEST(Detect, PeriodOfTheReadings) {
    for (int maxSize : {9, 16, 20, 39, 40, 56, 64, 200, 256}) {
        SCOPED_TRACE(maxSize);
        const std::vector<unsigned char> stream = detectStream({maxSize, 4, 4, 0});
        EXPECT_EQ(wren::tools::findFramePeriod(stream, 9, 256),
                  DspLib::requiredBufferSize(maxSize));
    }
}

}  // namespace
