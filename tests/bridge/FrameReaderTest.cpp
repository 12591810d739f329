// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// FrameReader over the inputs a deployment meets: regular files, FIFOs fed in
// odd-sized pieces, standard input, and paths that are not there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "FrameReader.h"
#include "TempSettings.h"

using wren::tools::FrameReader;

namespace {

std::string tempPath(const std::string& name) {
    return TempSettings::directory() + "/" + name;
}

std::vector<unsigned char> pattern(std::size_t bytes) {
    std::vector<unsigned char> data(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
        data[i] = static_cast<unsigned char>((i * 7 + 3) & 0xff);
    }
    return data;
}

void writeFile(const std::string& path, const std::vector<unsigned char>& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
}

// Reads frames until the reader stops; returns the bytes seen and the final status.
FrameReader::Status drain(FrameReader& reader, std::vector<unsigned char>* seen, int* frames,
                          std::string* error) {
    std::vector<unsigned char> frame(static_cast<std::size_t>(reader.frameSize()));
    *frames = 0;
    for (;;) {
        const FrameReader::Status status = reader.next(frame.data(), error);
        if (status != FrameReader::Status::Frame) {
            return status;
        }
        ++*frames;
        seen->insert(seen->end(), frame.begin(), frame.end());
    }
}

}  // namespace

TEST(FrameReader, RegularFileGivesEveryFrameThenEnd) {
    const std::string path = tempPath("frames.bin");
    const auto data = pattern(3 * 250);
    writeFile(path, data);

    FrameReader reader;
    std::string error;
    ASSERT_TRUE(reader.open(path, 250, &error)) << error;
    EXPECT_EQ(reader.frameSize(), 250);

    std::vector<unsigned char> seen;
    int frames = 0;
    EXPECT_EQ(drain(reader, &seen, &frames, &error), FrameReader::Status::End);
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(seen, data);
}

TEST(FrameReader, EmptyFileEndsAtOnce) {
    const std::string path = tempPath("empty.bin");
    writeFile(path, {});
    FrameReader reader;
    std::string error;
    ASSERT_TRUE(reader.open(path, 16, &error)) << error;
    std::array<unsigned char, 16> frame{};
    EXPECT_EQ(reader.next(frame.data(), &error), FrameReader::Status::End);
}

TEST(FrameReader, InputEndingMidFrameIsShortReadAndSaysHowMuchArrived) {
    const std::string path = tempPath("short.bin");
    writeFile(path, pattern(2 * 100 + 37));

    FrameReader reader;
    std::string error;
    ASSERT_TRUE(reader.open(path, 100, &error)) << error;
    std::vector<unsigned char> seen;
    int frames = 0;
    EXPECT_EQ(drain(reader, &seen, &frames, &error), FrameReader::Status::ShortRead);
    EXPECT_EQ(frames, 2);
    EXPECT_NE(error.find("37"), std::string::npos) << error;
    EXPECT_NE(error.find("100"), std::string::npos) << error;
}

TEST(FrameReader, FifoFedInPiecesThatStraddleFramesGivesWholeFrames) {
    const std::string path = tempPath("frames.fifo");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const auto data = pattern(5 * 64);

    // Pieces of 1, 50, 100, 13 ... bytes so that reads return partial frames
    // and pieces that cross frame boundaries.
    std::thread writer([&] {
        std::ofstream out(path, std::ios::binary);
        const std::size_t pieces[] = {1, 50, 100, 13, 64, 92};
        std::size_t at = 0;
        for (std::size_t piece : pieces) {
            out.write(reinterpret_cast<const char*>(data.data() + at),
                      static_cast<std::streamsize>(piece));
            out.flush();
            at += piece;
        }
    });

    FrameReader reader;
    std::string error;
    const bool opened = reader.open(path, 64, &error);
    std::vector<unsigned char> seen;
    int frames = 0;
    FrameReader::Status status = FrameReader::Status::Error;
    if (opened) {
        status = drain(reader, &seen, &frames, &error);
    }
    writer.join();
    ASSERT_TRUE(opened) << error;
    EXPECT_EQ(status, FrameReader::Status::End) << error;
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(seen, data);
}

TEST(FrameReader, DashReadsStandardInputAndLeavesItOpen) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const int savedStdin = ::dup(STDIN_FILENO);
    ASSERT_GE(savedStdin, 0);
    ASSERT_EQ(::dup2(fds[0], STDIN_FILENO), STDIN_FILENO);
    ::close(fds[0]);
    const auto data = pattern(2 * 8);
    ASSERT_EQ(::write(fds[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
    ::close(fds[1]);

    std::vector<unsigned char> seen;
    int frames = 0;
    std::string error;
    FrameReader::Status status = FrameReader::Status::Error;
    {
        FrameReader reader;
        if (reader.open("-", 8, &error)) {
            status = drain(reader, &seen, &frames, &error);
        }
    }
    // The reader must not have closed descriptor 0.
    const bool stdinStillOpen = ::fcntl(STDIN_FILENO, F_GETFD) != -1;
    ::dup2(savedStdin, STDIN_FILENO);
    ::close(savedStdin);

    EXPECT_EQ(status, FrameReader::Status::End) << error;
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(seen, data);
    EXPECT_TRUE(stdinStillOpen);
}

TEST(FrameReader, RefusesInputsItCannotUse) {
    struct Case {
        const char* what;
        std::string path;
        int frameSize;
        const char* messagePart;
    };
    const std::string existing = tempPath("ok.bin");
    writeFile(existing, pattern(10));
    const Case cases[] = {
        {"missing path", tempPath("no/such/file"), 10, "No such file"},
        {"directory", TempSettings::directory(), 10, "directory"},
        {"zero frame size", existing, 0, "frame size"},
        {"negative frame size", existing, -4, "frame size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameReader reader;
        std::string error;
        EXPECT_FALSE(reader.open(c.path, c.frameSize, &error));
        EXPECT_NE(error.find(c.messagePart), std::string::npos) << error;
        EXPECT_EQ(reader.frameSize(), 0);
        std::array<unsigned char, 10> frame{};
        EXPECT_EQ(reader.next(frame.data(), &error), FrameReader::Status::Error);
    }
}

TEST(FrameReader, UnreadablePathNamesThePath) {
    FrameReader reader;
    std::string error;
    const std::string path = tempPath("absent.bin");
    EXPECT_FALSE(reader.open(path, 4, &error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_FALSE(reader.open(path, 4, nullptr));  // no message wanted is fine
}

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void noteSignal(int) {}
}  // namespace

TEST(FrameReader, SignalWithStopFlagSetEndsABlockedReadMidFrame) {
    // A handler without SA_RESTART, as the bridge installs for SIGINT/SIGTERM,
    // so the blocked read returns with EINTR.
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const unsigned char half[4] = {1, 2, 3, 4};
    ASSERT_EQ(::write(fds[1], half, sizeof half), 4);
    const std::string path = "/dev/fd/" + std::to_string(fds[0]);

    FrameReader reader;
    std::string error;
    ASSERT_TRUE(reader.open(path, 8, &error)) << error;
    stopRequested = 0;
    reader.setStopFlag(&stopRequested);

    std::atomic<bool> done{false};
    FrameReader::Status status = FrameReader::Status::Frame;
    std::thread blocked([&] {
        unsigned char frame[8];
        status = reader.next(frame, &error);
        done = true;
    });
    stopRequested = 1;
    // The signal may land before the thread blocks; keep signalling until the
    // read has returned.
    while (!done) {
        ::pthread_kill(blocked.native_handle(), SIGUSR1);
        std::this_thread::yield();
    }
    blocked.join();
    ::close(fds[0]);
    ::close(fds[1]);
    ::sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(status, FrameReader::Status::End) << error;
}
