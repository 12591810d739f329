// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// Soak run: random simulator scenarios back to back through one library
// instance, in both sense modes, with settings changed at random slow polls.
// Fails on a bad state or count, a NaN coordinate (the settings stay valid
// throughout) or resident memory that keeps growing.
//
//   wren_soak [--frames N] [--seed S] [--no-rss-check]   (default 10,000,000 frames)
//
// --no-rss-check is for sanitizer builds, whose allocator quarantine grows
// resident memory by design.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "DspLib.h"
#include "FrameClock.h"
#include "Memory.h"
#include "ScenarioLibrary.h"
#include "ScratchDir.h"
#include "Simulator.h"

namespace {

// Drives frames from randomly chosen simulator scenarios through the one DspLib instance until the
// frame target is met. main points Memory at a scratch settings file before it fetches the
// singletons, then moves the clock to each frame's timestamp before processing it. Each output
// record is tested by bad, and after a slow poll changeSetting may alter the settings that the
// following frames run with. Resident memory is sampled along the way, and the exit status
// combines the bad-record count with the growth check.
long residentKiB() {
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    long pages = 0;
    long resident = 0;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
    // The second field of statm counts pages: with 4096-byte pages, 2500 resident pages give 2500
    // * 4 = 10000 KiB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Needs all four coordinates finite whatever the touch count, so an infinity is rejected as well
// as a NaN. How large a coordinate is does not matter here.
bool bad(const dspOutData& out) {
    const bool statesOk = out.state1 >= 0 && out.state1 <= 2 && out.state2 >= 0 && out.state2 <= 2;
    const bool countOk = out.touchCount >= 0 && out.touchCount <= 2;
    const bool finite = std::isfinite(out.x1) && std::isfinite(out.y1) && std::isfinite(out.x2) &&
                        std::isfinite(out.y2);
    return !(statesOk && countOk && finite);
}

// One valid settings change, as a host or an integrator might make it.
void changeSetting(std::mt19937_64& random, DspLib* lib) {
    Memory* memory = Memory::getInstance();
    auto pick = [&random](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    auto real = [&random](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    // Both ends of pick are inclusive, so this draws one of seven equally likely values, and 6
    // lands in default.
    switch (pick(0, 6)) {
        case 0:
            memory->senseMode = pick(1, 2);
            break;
        case 1:
            memory->Threshold = pick(6, 20);
            break;
        case 2:
            memory->Sensitivity = pick(6, 14);
            break;
        case 3:
            memory->smoothRadius = static_cast<float>(real(0.005, 0.05));
            break;
        case 4:
            memory->smoothTime = static_cast<float>(real(0.05, 0.5));
            break;
        case 5:
            memory->areaMode = pick(0, 2);
            break;
        default: {
            dspConfig config;
            // Starting from the current configuration means that setConfig changes only the two
            // stretch fields.
            lib->getConfig(&config);
            config.edgeStretchLeft = static_cast<signed char>(pick(0, 40));
            config.edgeStretchRight = static_cast<signed char>(pick(0, 40));
            lib->setConfig(config);
            break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    long long frames = 10000000;
    unsigned long long seed = 1;
    bool checkRss = true;
    bool usageError = false;
    // A value option counts only when another argument follows, so a trailing --frames or --seed
    // is a usage error instead of a read past the arguments.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-rss-check") == 0) {
            checkRss = false;
        } else if (i + 1 < argc && std::strcmp(argv[i], "--frames") == 0) {
            frames = std::atoll(argv[++i]);
        } else if (i + 1 < argc && std::strcmp(argv[i], "--seed") == 0) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else {
            usageError = true;
        }
    }
    // atoll gives 0 for text that is not a number, so "--frames abc" ends here too.
    if (usageError || frames <= 0) {
        std::fprintf(stderr, "usage: wren_soak [--frames N] [--seed S] [--no-rss-check]\n");
        return 2;
    }

    wren::sim::ScratchDir settingsDir;
    std::string error;
    if (!settingsDir.create(&error)) {
        std::fprintf(stderr, "wren_soak: %s\n", error.c_str());
        return 1;
    }
    const std::string settingsPath = settingsDir.file("wrenconfig.ini");
    // Set before either singleton is fetched, so their first use already sees the scratch path.
    Memory::setFilePath(settingsPath.c_str());
    wren::sim::FrameClock clock(wren::sim::FrameClock::kSessionStartUs);
    DspLib* lib = DspLib::getInstance();
    Memory* memory = Memory::getInstance();

    std::mt19937_64 random(seed);
    const std::vector<std::string> names = wren::sim::ScenarioLibrary::names();
    long long done = 0;
    long long failures = 0;
    long long scenarios = 0;
    long long polls = 0;
    long long changes = 0;
    long rssAfterWarmUp = 0;
    long rssPeakLater = 0;
    std::vector<unsigned char> buffer;
    memory->framesPerPoll = -1;  // marks the next slow poll

    while (done < frames) {
        wren::sim::Scenario scenario;
        const std::string& name = names[random() % names.size()];
        if (!wren::sim::ScenarioLibrary::find(name, &scenario)) return 1;
        wren::sim::SimulatorOptions options;
        // Drawn from the run's own generator, so the simulator's seed also follows from --seed.
        options.seed = random();
        options.noiseCounts = std::uniform_real_distribution<double>(0.3, 2.0)(random);
        // The clock still holds the last frame's timestamp, so a new scenario starts 10 ms after
        // it and time does not jump back between scenarios.
        options.startUs = clock.us() + 10000;
        // The remainder is 0 or 1, giving mode 1 or 2. This replaces whatever mode changeSetting
        // left behind in the scenario before.
        memory->senseMode = 1 + static_cast<int>(random() % 2);
        wren::sim::Simulator simulator(scenario, options);
        ++scenarios;

        wren::sim::CaptureFrame frame;
        // The target is tested first, so the last scenario may be cut short.
        while (done < frames && simulator.next(&frame)) {
            clock.setUs(frame.timestampUs);
            // Reusing one buffer keeps its capacity, so copying a frame allocates only when the
            // frame is larger than those before it.
            buffer.assign(frame.bytes.begin(), frame.bytes.end());
            const dspOutData out = lib->process(buffer.data(), static_cast<int>(buffer.size()));
            ++done;
            if (bad(out)) {
                // Every bad record is counted, but only the first ten are printed.
                if (++failures <= 10) {
                    std::fprintf(stderr,
                                 "frame %lld (%s): states %d %d, count %d, (%g, %g) (%g, %g)\n",
                                 done, name.c_str(), out.state1, out.state2, out.touchCount,
                                 static_cast<double>(out.x1), static_cast<double>(out.y1),
                                 static_cast<double>(out.x2), static_cast<double>(out.y2));
                }
            }
            // A slow poll overwrites framesPerPoll, so a value other than -1 means that one ran
            // during this frame. The marker goes back at once, ready for the next poll.
            if (memory->framesPerPoll != -1) {
                ++polls;
                memory->framesPerPoll = -1;
                if (random() % 4 == 0) {
                    changeSetting(random, lib);
                    ++changes;
                }
            }
            // done rises by one per frame, so this matches once: at frame 1,000,000 of the default
            // 10,000,000.
            if (done == frames / 10) rssAfterWarmUp = residentKiB();
            // Sampling every 65536 frames keeps the cost of reading statm low. In a default run
            // the first sample after warm-up comes at frame 1,048,576; a run shorter than 65536
            // frames takes none and reports a growth of 0.
            if (done > frames / 10 && done % 65536 == 0) {
                const long rss = residentKiB();
                if (rss > rssPeakLater) rssPeakLater = rss;
            }
        }
    }

    // The library allocates nothing per frame; the simulator's per-scenario
    // buffers come and go. Sustained growth beyond a few MiB is a leak.
    const long growthKiB = rssPeakLater > rssAfterWarmUp ? rssPeakLater - rssAfterWarmUp : 0;
    // The limit is 4 MiB, and growth of exactly 4096 KiB still passes. With --no-rss-check the
    // figures are printed all the same but cannot fail the run.
    const bool grew = checkRss && growthKiB > 4096;
    std::printf(
        "soak: %lld frames, %lld scenarios, %lld slow polls, %lld settings changes, seed %llu\n",
        done, scenarios, polls, changes, seed);
    std::printf(
        "soak: resident memory %ld KiB after warm-up, peak %ld KiB later (growth %ld KiB)\n",
        rssAfterWarmUp, rssPeakLater, growthKiB);
    std::printf("soak: %lld bad output records%s\n", failures, grew ? ", MEMORY GREW" : "");
    return failures == 0 && !grew ? 0 : 1;
}
