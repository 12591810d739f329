// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// wren watch: the library's signal live in the terminal, from a device, a
// capture played in real time or a simulated scenario, with keys that change
// Threshold, Sensitivity and the splits and save them with setConfig.
#include <CLI/CLI.hpp>

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <wren/DspLib.h>
#include <wren/DspSignalTap.h>
#include <wren/Memory.h>
#include <wren/dspConfig.h>

#include "CaptureReader.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "FrameReader.h"
#include "InputOptions.h"
#include "MemoryOptions.h"
#include "ReplayRunner.h"
#include "ScenarioLibrary.h"
#include "ScratchDir.h"
#include "SettingsFile.h"
#include "SettingsScope.h"
#include "ShutdownSignals.h"
#include "Simulator.h"
#include "WatchView.h"

namespace wren::tools {

namespace {

using Clock = std::chrono::steady_clock;

// Feeds frames to the library one at a time, counts each, and redraws a text view between them
// while handling keys. Options land in WatchArgs; runWatch checks them and hands one Session to
// either watchFrames, which plays loaded frames by the clock, or watchInput, which drains a queue
// filled by a reader thread. Both loops attach the session's tap before the first frame, call
// afterFrame after each one, and leave waiting, keys and drawing to interact. Keys change the same
// Memory instance that the library reads, and the view takes its setting values from there.
struct WatchArgs {
    std::string input;
    std::string capture;
    std::string scenario;
    std::string config;
    double speed = 1.0;
    InputOptions reading;
    MemoryOptions memory;
};

// Raw keys on a terminal for the lifetime of the object, the alternate
// screen, and the terminal as it was afterwards.
class Terminal {
  public:
    // Only a terminal whose mode was read is changed, and restore records whether the change took,
    // so the destructor never writes back an unfilled saved.
    Terminal() {
        if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0) {
            termios raw = saved;
            // Without ICANON a key arrives before Enter, and without ECHO it does not print over
            // the picture. ISIG is left as it was, so Ctrl-C can still raise its signal.
            raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
            // VMIN and VTIME at 0 make read return at once even with no byte waiting.
            raw.c_cc[VMIN] = 0;
            raw.c_cc[VTIME] = 0;
            restore = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
        }
        std::cout << "\x1b[?1049h\x1b[?25l" << std::flush;
    }
    // Undoes the constructor in reverse: cursor shown, normal screen back, then the saved mode.
    ~Terminal() {
        std::cout << "\x1b[?25h\x1b[?1049l" << std::flush;
        if (restore) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    }
    // A copy would restore the terminal a second time, while the first object might still be using
    // it.
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Falls back to 100 when stdout is no terminal or reports 20 columns or fewer.
    static int columns() {
        winsize size{};
        if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 20) return size.ws_col;
        return 100;
    }
    // Waits up to timeoutMs for a key; 0 when none came.
    static char key(int timeoutMs) {
        // A negative timeout would make poll wait without end, and interact passes one when its
        // deadline has just gone by, so it is raised to 0.
        pollfd in{STDIN_FILENO, POLLIN, 0};
        if (::poll(&in, 1, timeoutMs < 0 ? 0 : timeoutMs) <= 0) return 0;
        char c = 0;
        return ::read(STDIN_FILENO, &c, 1) == 1 ? c : 0;
    }
    static void draw(const std::vector<std::string>& lines) {
        // Moves home and overwrites instead of clearing first, which would flicker. Each line
        // erases its own old tail, and the last code erases what a taller earlier picture left
        // below.
        std::string screen = "\x1b[H";
        for (const std::string& line : lines) screen += line + "\x1b[K\r\n";
        screen += "\x1b[J";
        std::cout << screen << std::flush;
    }

  private:
    termios saved{};
    bool restore = false;
};

// Frames per second over the last second, and slow polls seen through the
// framesPerPoll marker (the frame driver rewrites it at every poll).
class Rates {
  public:
    // Must run once per processed frame: it keeps the arrival times of the last second, whose
    // count is the rate, and looks for the poll marker.
    void frame(Memory& memory) {
        const auto now = Clock::now();
        times.push_back(now);
        while (!times.empty() && now - times.front() > std::chrono::seconds(1)) times.pop_front();
        if (memory.framesPerPoll != -1) {
            // An interval needs two polls, so after the first one pollEvery is still 0. Setting
            // the marker back to -1 below lets the next rewrite be noticed.
            if (polls > 0) pollEvery = std::chrono::duration<double>(now - lastPoll).count();
            lastPoll = now;
            ++polls;
            memory.framesPerPoll = -1;
        }
    }
    double framesPerSecond() const { return static_cast<double>(times.size()); }
    long slowPolls() const { return polls; }
    double pollEverySeconds() const { return pollEvery; }

  private:
    std::deque<Clock::time_point> times;
    Clock::time_point lastPoll{};
    long polls = 0;
    double pollEvery = 0.0;
};

// The keys: each changes the store at once; the stages take Threshold and
// Sensitivity at their next slow poll, the splitter the splits at the next frame.
std::string applyKey(char key, Memory& memory, bool* paused, bool* save, bool* quit) {
    // One row per setting, with its two keys, the field they step and its limits. A further
    // setting needs only a new row here, plus the key help in the view and the command's footer.
    const struct {
        char down, up;
        int Memory::*field;
        const char* name;
        int min, max;
    } keys[] = {{'t', 'T', &Memory::Threshold, "Threshold", 1, 127},
                {'s', 'S', &Memory::Sensitivity, "Sensitivity", 0, 127},
                {'a', 'A', &Memory::Split0, "Split0", 1, 127},
                {'b', 'B', &Memory::Split1, "Split1", 1, 127}};
    for (const auto& k : keys) {
        if (key != k.down && key != k.up) continue;
        int& value = memory.*k.field;
        // Checked before it is stored, so a refused step leaves the field alone: with Threshold at
        // 127, T reports "Threshold stays 127".
        const int wanted = value + (key == k.up ? 1 : -1);
        if (wanted < k.min || wanted > k.max)
            return std::string(k.name) + " stays " + std::to_string(value);
        value = wanted;
        return std::string(k.name) + " " + std::to_string(value) + " (not saved: w saves)";
    }
    // These keys only set flags for the caller, and the empty text returned leaves the earlier
    // message standing. 27 is the Escape character.
    if (key == 'p' || key == ' ') *paused = !*paused;
    if (key == 'w') *save = true;
    if (key == 'q' || key == 27) *quit = true;
    return "";
}

// Saves the settings in force through setConfig, which writes the settings
// file atomically and takes the frame size from the record. The record's
// integer fields are bytes, so a setting above 127 would wrap: those are
// written with the store's own writer instead.
std::string save(DspLib& lib, const std::string& target) {
    // The target is empty when a capture or scenario is played without --config.
    if (target.empty()) return "nothing saved: give --config FILE to save the settings";
    Memory& memory = *Memory::getInstance();
    // The path is set before either writer runs, as neither is given the target itself.
    Memory::setFilePath(target.c_str());
    const int ints[] = {memory.EventEnable,      memory.MaxSize,        memory.Split0,
                        memory.Split1,           memory.Sensitivity,    memory.Threshold,
                        memory.edgeStretchLeft,  memory.edgeStretchTop, memory.edgeStretchRight,
                        memory.edgeStretchBottom};
    // One value outside -128 to 127 is enough to choose the other writer for the whole file.
    bool bytesHold = true;
    for (int v : ints) bytesHold = bytesHold && v >= -128 && v <= 127;
    if (bytesHold) {
        dspConfig config;
        lib.getConfig(&config);
        lib.setConfig(config);
        return "saved to " + target + " (setConfig)";
    }
    return memory.writeFile() ? "saved to " + target : "could not write " + target;
}

// State that both frame loops share. The tap stays attached by address while frames run, so the
// Session must outlive that attachment; runWatch holds it on its stack for the whole run.
struct Session {
    DspTapFrame tap;
    WatchStatus status;
    Rates rates;
    bool paused = false;
    bool quit = false;
    Clock::time_point lastDraw{};
    std::string saveTarget;
};

// Handles keys for up to waitMs and redraws when due; false once quitting.
bool interact(Session& s, int waitMs) {
    const auto until = Clock::now() + std::chrono::milliseconds(waitMs);
    // The body runs before the time is tested, so even a wait of 0 reads a key and may redraw,
    // which keeps q working when frames are late. While paused the loop goes on past its deadline,
    // so the caller gets no chance to feed a frame.
    do {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        // Waits at most 50 ms at a time, so a long gap between frames still redraws and notices a
        // shutdown request.
        const char key = Terminal::key(static_cast<int>(std::min<long>(left.count(), 50)));
        if (key != 0) {
            bool wantSave = false;
            const std::string message =
                applyKey(key, *Memory::getInstance(), &s.paused, &wantSave, &s.quit);
            if (!message.empty()) s.status.message = message;
            if (wantSave) s.status.message = save(*DspLib::getInstance(), s.saveTarget);
            // Resets the draw time to the clock's epoch, which makes a redraw due at once, so the
            // effect of a key shows without delay.
            s.lastDraw = {};
        }
        if (s.quit || ShutdownSignals::requested()) return false;
        const auto now = Clock::now();
        // Limits drawing to about 15 pictures a second, however fast frames come.
        if (now - s.lastDraw > std::chrono::milliseconds(66)) {
            const Memory& memory = *Memory::getInstance();
            s.status.framesPerSecond = s.rates.framesPerSecond();
            s.status.slowPolls = s.rates.slowPolls();
            s.status.pollEverySeconds = s.rates.pollEverySeconds();
            s.status.threshold = memory.Threshold;
            s.status.sensitivity = memory.Sensitivity;
            s.status.split0 = memory.Split0;
            s.status.split1 = memory.Split1;
            s.status.paused = s.paused;
            Terminal::draw(renderWatch(s.tap, s.status, Terminal::columns()));
            s.lastDraw = now;
        }
    } while (Clock::now() < until || s.paused);
    return true;
}

// Call it right after a frame is processed, while the tap still describes that frame. Refused
// frames count in the total too.
void afterFrame(Session& s) {
    ++s.status.frames;
    if (s.tap.accepted == 0) ++s.status.refused;
    s.rates.frame(*Memory::getInstance());
}

bool loadFrames(const WatchArgs& args, wren::sim::Capture* capture, std::string* error) {
    if (!args.capture.empty()) {
        std::ifstream in(args.capture, std::ios::binary);
        if (!in) {
            *error = "cannot open " + args.capture;
            return false;
        }
        wren::sim::CaptureError captureError;
        if (!wren::sim::CaptureReader::readAll(in, capture, &captureError)) {
            *error = args.capture + ": " + captureError.message();
            return false;
        }
        // watchFrames takes the first and last frame without a test, so an empty capture has to
        // stop here.
        if (capture->frames.empty()) {
            *error = args.capture + " has no frames";
            return false;
        }
        return true;
    }
    wren::sim::Scenario scenario;
    if (!wren::sim::ScenarioLibrary::find(args.scenario, &scenario)) {
        std::string known;
        for (const std::string& name : wren::sim::ScenarioLibrary::names())
            known += (known.empty() ? "" : ", ") + name;
        *error = "unknown scenario \"" + args.scenario + "\" (known: " + known + ")";
        return false;
    }
    wren::sim::SimulatorOptions options;
    wren::sim::Simulator simulator(std::move(scenario), options);
    *capture = simulator.run();
    return true;
}

// A capture or a scenario, played in real time (times speed) and looped.
int watchFrames(const WatchArgs& args, Session& s) {
    wren::sim::Capture capture;
    std::string error;
    if (!loadFrames(args, &capture, &error)) {
        printError("watch", error);
        // 2 stands for a wrong argument, here an unknown scenario name, and 1 for a capture that
        // could not be used.
        return args.capture.empty() ? 2 : 1;
    }
    wren::sim::ReplaySettings settings;
    if (!args.memory.resolve(&settings.memorySettings, &error)) {
        printError("watch", error);
        return 2;
    }
    if (!args.config.empty()) {
        SettingsFile file;
        if (!file.load(args.config, false, &error)) {
            printError("watch", error);
            return 2;
        }
        settings.baseSettings = file.text;
        settings.calibrationFromLayout = false;
    }
    // Declared before the runner and so destroyed after it. The runner's settings path lies in
    // here, which leaves the file given with --config to the w key.
    wren::sim::ScratchDir scratch;
    if (!scratch.create(&error)) {
        printError("watch", error);
        return 1;
    }
    settings.settingsPath = scratch.file("wrenconfig.ini");
    wren::sim::ReplayRunner runner;
    if (!runner.start(capture.header, settings, &error)) {
        printError("watch", error);
        return 1;
    }
    s.saveTarget = args.config;
    DspSignalTap::attach(&s.tap);
    // Created only once every check has passed, so the errors above print on the normal screen and
    // are not lost with the alternate one.
    Terminal terminal;
    const std::int64_t first = capture.frames.front().timestampUs;
    // The extra 10000 us separate the last frame from the first of the next round. Frames at 0,
    // 10000 and 20000 give a span of 30000, so the second round starts at 30000 and timestamps
    // keep rising.
    const std::int64_t span = capture.frames.back().timestampUs - first + 10000;
    const auto start = Clock::now();
    std::int64_t pausedUs = 0;
    for (long loop = 0;; ++loop) {
        for (const wren::sim::CaptureFrame& original : capture.frames) {
            wren::sim::CaptureFrame frame = original;
            frame.timestampUs += loop * span;
            // Speed only changes when a frame is played, not its timestamp: at speed 2 a frame
            // 30000 us in is due after 15000.
            const double dueUs = static_cast<double>(frame.timestampUs - first) / args.speed;
            for (;;) {
                const auto pauseStart = Clock::now();
                const double nowUs =
                    std::chrono::duration<double, std::micro>(pauseStart - start).count() -
                    static_cast<double>(pausedUs);
                // Cut to whole milliseconds: 7.5 ms left waits 7, and the next pass sees under 1
                // ms and plays the frame. The loop ends only on a pass with nothing left to wait,
                // after interact has run at least once.
                const int waitMs = static_cast<int>((dueUs - nowUs) / 1000.0);
                const bool wasPaused = s.paused;
                if (!interact(s, std::max(waitMs, 0))) {
                    // Detached before returning, because the tap belongs to the caller's Session.
                    DspSignalTap::attach(nullptr);
                    return 0;
                }
                if (wasPaused || s.paused)
                    pausedUs += std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() -
                                                                                      pauseStart)
                                    .count();
                if (waitMs <= 0) break;
            }
            runner.step(frame);
            afterFrame(s);
        }
    }
}

// A device or a FIFO: a reader thread hands frames over as they arrive.
int watchInput(const WatchArgs& args, Session& s) {
    std::vector<wren::sim::MemorySetting> named;
    std::string error;
    if (!args.memory.resolve(&named, &error)) {
        printError("watch", error);
        return 2;
    }
    // The library works on a private copy of the settings file; only the w
    // key writes the file itself, so a run that fails creates none.
    SettingsScope scope;
    if (!scope.select(args.config, SettingsScope::Kind::Deployed, &error)) {
        printError("watch", error);
        return 2;
    }
    DspLib* lib = DspLib::getInstance();
    wren::sim::applyMemorySettings(named, *Memory::getInstance());
    s.saveTarget = scope.filePath();
    // Read after the settings are in place. This one number sizes the reader's frames, the
    // thread's vector and the process buffer, so they must all come from it.
    const int frameBytes = lib->GetFrameSize();
    FrameReader reader;
    reader.setOptions(args.reading.readerOptions("watch"));
    reader.setStopFlag(ShutdownSignals::flag());
    if (!reader.open(args.input, frameBytes, &error)) {
        if (ShutdownSignals::requested()) return 0;  // stopped while a FIFO waited
        printError("watch", error);
        return 1;
    }
    // Guards the queue, ended, resyncs and endMessage, which the reader thread writes and the
    // drawing loop reads.
    std::mutex lock;
    std::deque<std::vector<unsigned char>> queue;
    bool ended = false;
    long resyncs = 0;  // the reader's realignments, read only under the lock
    std::string endMessage;
    std::thread thread([&] {
        std::vector<unsigned char> frame(static_cast<std::size_t>(frameBytes));
        for (;;) {
            std::string why;
            // Called before the lock is taken, so a reader waiting for bytes does not hold up
            // drawing.
            const FrameReader::Status status = reader.next(frame.data(), &why);
            std::lock_guard<std::mutex> guard(lock);
            resyncs = reader.resyncs();
            if (status != FrameReader::Status::Frame) {
                ended = true;
                endMessage = why;
                return;
            }
            // Frames keep arriving while the view is paused, so the queue is bounded: beyond 10000
            // waiting frames, new ones are dropped. At 100 frames a second that is 100 seconds of
            // pause.
            if (queue.size() < 10000) queue.push_back(frame);
        }
    });
    DspSignalTap::attach(&s.tap);
    int result = 0;
    {
        Terminal terminal;
        // The library gets the whole buffer, sized by its own requiredBufferSize; each frame is
        // copied to the front.
        std::vector<unsigned char> buffer(
            static_cast<std::size_t>(DspLib::requiredBufferSize(frameBytes)));
        for (;;) {
            std::deque<std::vector<unsigned char>> frames;
            bool done = false;
            {
                std::lock_guard<std::mutex> guard(lock);
                // Takes the whole queue in one step, so processing runs without the lock and the
                // reader can go on adding.
                frames.swap(queue);
                // Read under the same lock as the swap: once ended is set nothing more is queued,
                // so done with no frames means that all queued input was processed.
                done = ended;
                s.status.resyncs = resyncs;
            }
            for (const auto& frame : frames) {
                std::copy(frame.begin(), frame.end(), buffer.begin());
                lib->process(buffer.data(), static_cast<int>(buffer.size()));
                afterFrame(s);
            }
            if (done && frames.empty()) {
                s.status.message =
                    "input ended" + (endMessage.empty() ? "" : ": " + endMessage) + "; q quits";
            }
            // With frames just handled it does not wait, to catch up with the queue; when idle it
            // waits 10 ms rather than spin.
            if (!interact(s, frames.empty() ? 10 : 0)) break;
        }
    }
    DspSignalTap::attach(nullptr);
    // The reader stops at the end of its input or on a signal; a device that
    // keeps sending is left to the process's exit.
    {
        std::lock_guard<std::mutex> guard(lock);
        if (ended) {
            // The thread sets ended as it leaves and gives up the lock on its way out, so joining
            // while holding the lock cannot block on it.
            thread.join();
        } else {
            thread.detach();
        }
    }
    return result;
}

int runWatch(const WatchArgs& args) {
    // Each test counts as 0 or 1, so the sum is the number of sources given.
    const int sources = !args.input.empty() + !args.capture.empty() + !args.scenario.empty();
    if (sources != 1) {
        printError("watch", "give exactly one of --input, --capture and --simulate");
        return 2;
    }
    // Must exist before either loop starts, as the reader takes its flag and interact asks it on
    // every pass.
    ShutdownSignals signals;
    Session s;
    s.status.source = !args.input.empty()     ? "input " + args.input
                      : !args.capture.empty() ? "capture " + args.capture + " (looped)"
                                              : "simulate " + args.scenario + " (looped)";
    return args.input.empty() ? watchFrames(args, s) : watchInput(args, s);
}

}  // namespace

void registerWatchCommands(CLI::App& app, SubcommandList& commands) {
    // Shared, because the parser fills these fields and the command runs after this function has
    // returned; the stored callback keeps them alive.
    auto args = std::make_shared<WatchArgs>();
    CLI::App* sub =
        app.add_subcommand("watch", "Show the library's signal live in the terminal, and tune it");
    sub->add_option("--input", args->input, "Device node, FIFO or file of raw frames");
    sub->add_option("--capture", args->capture, "Capture file, played in real time and looped")
        ->check(CLI::ExistingFile);
    sub->add_option("--simulate", args->scenario,
                    "Built-in scenario, played in real time and looped");
    sub->add_option("--config", args->config,
                    "Settings file: read at start, and written by the w key (with --input the "
                    "default is the library's own file)");
    // The frame's due time is divided by speed, so the range also keeps 0 out.
    sub->add_option("--speed", args->speed, "Playback speed of --capture and --simulate")
        ->check(CLI::Range(0.01, 100.0))
        ->capture_default_str();
    sub->footer(
        "Keys: t/T lower/raise Threshold, s/S Sensitivity, a/A Split0, b/B Split1, w save "
        "(setConfig), p pause, q quit.\n"
        "Threshold and Sensitivity reach the stages at the next slow poll (about 2 s), the "
        "splits at the next frame.\n");
    args->reading.addTo(*sub);
    args->memory.addTo(*sub);
    commands.push_back({sub, [args]() { return runWatch(*args); }});
}

}  // namespace wren::tools
