// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// How long the bridge takes from a frame's last byte to its events: runs
// `wren uinput --dry-run` on a tty, writes simulated frames (a finger dragged
// across the screen) into the tty at 100 frames per second, and times each
// frame from the moment its last byte is written (and, on a real port, has
// left the transmitter) to the moment its first event line arrives.
//
//   serial_latency WREN              a pseudo-terminal pair: the bridge's own cost
//   serial_latency WREN DEVICE       a serial port whose output comes back to its
//                                    input (a loopback), so the time includes the
//                                    UART and its driver on the way in
//
// Prints the median, 99th percentile and largest latency in microseconds.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ScenarioLibrary.h"
#include "Simulator.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::vector<unsigned char>> dragFrames() {
    wren::sim::Scenario scenario;
    wren::sim::ScenarioLibrary::find("drag", &scenario);
    wren::sim::Simulator simulator(scenario, wren::sim::SimulatorOptions{});
    std::vector<std::vector<unsigned char>> frames;
    wren::sim::CaptureFrame frame;
    while (simulator.next(&frame)) frames.push_back(frame.bytes);
    return frames;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: serial_latency WREN [LOOPBACK-TTY]\n");
        return 2;
    }
    const std::string wren = argv[1];
    int writeFd = -1;
    std::string readPath;
    if (argc == 3) {
        readPath = argv[2];
        writeFd = ::open(argv[2], O_WRONLY | O_NOCTTY);
        if (writeFd < 0) {
            std::fprintf(stderr, "cannot open %s: %s\n", argv[2], std::strerror(errno));
            return 1;
        }
    } else {
        int slave = -1;
        char name[128] = {};
        if (::openpty(&writeFd, &slave, name, nullptr, nullptr) != 0) {
            std::perror("openpty");
            return 1;
        }
        readPath = name;
    }
    char config[] = "/tmp/wren-latency-XXXXXX";
    const int configFd = ::mkstemp(config);
    if (configFd < 0) return 1;
    ::close(configFd);

    int events[2];
    if (::pipe(events) != 0) return 1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(events[1], STDOUT_FILENO);
        ::close(events[0]);
        ::execl(wren.c_str(), wren.c_str(), "uinput", "--input", readPath.c_str(), "--frame-size",
                "64", "--config", config, "--dry-run", "--resync", "off", "--baud", "115200",
                static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(events[1]);
    // Time for the bridge to open and set the tty before the first frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    char buffer[65536];
    pollfd watch{events[0], POLLIN, 0};
    const auto frames = dragFrames();
    std::vector<double> latencyUs;
    auto due = Clock::now();
    for (const auto& frame : frames) {
        due += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(due);
        if (::write(writeFd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size()))
            break;
        if (argc == 3) ::tcdrain(writeFd);
        const auto written = Clock::now();
        // Events for this frame, if it makes any, come well within a frame period.
        if (::poll(&watch, 1, 8) == 1 && ::read(events[0], buffer, sizeof buffer) > 0) {
            latencyUs.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - written).count());
        }
    }
    ::kill(child, SIGTERM);
    while (::read(events[0], buffer, sizeof buffer) > 0) {
    }
    ::waitpid(child, nullptr, 0);
    ::unlink(config);
    if (latencyUs.empty()) {
        std::fprintf(stderr, "no frame produced events\n");
        return 1;
    }
    std::sort(latencyUs.begin(), latencyUs.end());
    const auto at = [&](double share) {
        return latencyUs[std::min(
            latencyUs.size() - 1,
            static_cast<std::size_t>(share * static_cast<double>(latencyUs.size())))];
    };
    std::printf(
        "%s: %zu frames with events, latency from last byte to first event: "
        "median %.0f us, p99 %.0f us, max %.0f us\n",
        argc == 3 ? readPath.c_str() : "pty", latencyUs.size(), at(0.5), at(0.99),
        latencyUs.back());
    return 0;
}
