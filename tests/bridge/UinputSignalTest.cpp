// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// SIGINT and SIGTERM while a finger is down: the bridge, blocked on a FIFO
// that has no new frames, releases the contact, ends its stream and exits 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "BridgeTestSupport.h"
#include "FakeClock.h"

namespace {

class UinputSignal : public testing::TestWithParam<int> {};

std::string signalName(int signal) {
    return signal == SIGINT ? "SIGINT" : "SIGTERM";
}

}  // namespace

TEST_P(UinputSignal, ReleasesEveryContactAndExitsCleanly) {
    const int signal = GetParam();
    const std::string fifo = bridge_test::tempPath("frames-" + signalName(signal) + ".fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string config = bridge_test::tempPath("settings.ini");
    bridge_test::writeFile(config, "");
    // Into the middle of the hold scenario's touch (4.5 s to 7.5 s at 100 Hz).
    const std::string frames = bridge_test::rawBytes(bridge_test::scenarioFrames("hold"), 600);

    int events[2];
    ASSERT_EQ(::pipe(events), 0);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(events[1], STDOUT_FILENO);
        ::close(events[0]);
        ::close(events[1]);
        FakeClock clock(FakeClock::kDefaultStartUs, 10000);  // one frame every 10 ms
        const int code = bridge_test::runWren(
            {"uinput", "--input", fifo, "--frame-size", "64", "--config", config, "--dry-run"});
        std::fflush(nullptr);
        ::_exit(code);
    }
    ::close(events[1]);

    // The writer keeps the FIFO open after the last frame, so that the bridge
    // sits in a blocking read when the signal comes, as on a quiet device.
    std::signal(SIGPIPE, SIG_IGN);
    std::mutex lock;
    std::condition_variable finished;
    bool childDone = false;
    std::thread writer([&] {
        std::FILE* out = std::fopen(fifo.c_str(), "w");
        if (out == nullptr) return;
        std::fwrite(frames.data(), 1, frames.size(), out);
        std::fflush(out);
        std::unique_lock<std::mutex> guard(lock);
        finished.wait(guard, [&] { return childDone; });
        std::fclose(out);
    });

    // Every wait is bounded: a bridge that never reports the touch, or never
    // ends its stream, fails the test within the limit instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string text;
    bool signalled = false;
    bool timedOut = false;
    char chunk[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{events[0], POLLIN, 0};
        const int polled = left.count() > 0 ? ::poll(&ready, 1, static_cast<int>(left.count())) : 0;
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) {
            timedOut = polled == 0;
            break;
        }
        const ssize_t n = ::read(events[0], chunk, sizeof chunk);
        if (n <= 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
        if (!signalled && text.find("BTN_TOUCH            1") != std::string::npos) {
            ::kill(child, signal);
            signalled = true;
        }
    }
    if (timedOut) ::kill(child, SIGKILL);
    ::close(events[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    {
        std::lock_guard<std::mutex> guard(lock);
        childDone = true;
    }
    finished.notify_all();
    // A writer still waiting for a reader (the bridge never opened the FIFO)
    // gets one, so that it can finish.
    const int unblock = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    writer.join();
    if (unblock >= 0) ::close(unblock);

    ASSERT_FALSE(timedOut) << "no end of the bridge's stream within 30 s:\n" << text;
    ASSERT_TRUE(signalled) << "the bridge never reported the touch:\n" << text;
    ASSERT_TRUE(WIFEXITED(status))
        << signalName(signal) << " killed the bridge instead of stopping it";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::vector<bridge_test::EvemuFrame> parsed;
    std::string error;
    ASSERT_TRUE(bridge_test::parseEvemu(text, &parsed, &error)) << error;
    const auto stream = bridge_test::follow(parsed);
    for (const auto& fault : stream.faults) ADD_FAILURE() << fault;
    ASSERT_EQ(stream.contacts.size(), 1u);
    EXPECT_GE(stream.contacts[0].upUs, 0) << "the contact is released";
    EXPECT_FALSE(stream.touch);
}

INSTANTIATE_TEST_SUITE_P(Signals, UinputSignal, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int>& info) {
                             return signalName(info.param);
                         });
