// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// After DspLib::getInstance() the library must never touch the heap: a
// counting allocator hook replaces the global operator new/delete and the C
// allocation functions for this executable, and counts every allocation made
// while it is armed. Armed, the library runs 100,000 frames in each sense mode
// (touch and lift phases, about 500 slow polls; the touches in turn two
// fingers apart, two close together, a wide finger at a line's end in heavy
// noise, one beside a dead sample and one beside a palm, so that the
// profiles' stages take their paths: splits, end pulses, weighted fits of
// repaired samples, palm verdicts) and a whole three-point
// calibration with stopCalibrate and setConfig, which also write the
// settings file; once with the signal tap detached and once attached, and
// each of those at the defaults and with the robust and quality profiles.
// Everything the test itself needs is prepared before arming,
// and nothing is asserted while armed (an assertion may allocate).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "DspCalibrate.h"
#include "DspLib.h"
#include "DspSignalTap.h"
#include "FrameFeeder.h"
#include "GaussianNoise.h"
#include "Memory.h"
#include "MemoryFields.h"
#include "dspConfig.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);
}

namespace {

std::atomic<bool> armed{false};
std::atomic<long> allocations{0};

void count() {
    if (armed.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}

// Counts the allocations made between construction and stop().
class AllocationCounter {
  public:
    AllocationCounter() {
        allocations.store(0);
        armed.store(true);
    }
    ~AllocationCounter() { armed.store(false); }
    long stop() {
        armed.store(false);
        return allocations.load();
    }
};

}  // namespace

extern "C" {
void* malloc(std::size_t size) {
    count();
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) {
    count();
    return __libc_calloc(n, size);
}
void* realloc(void* pointer, std::size_t size) {
    count();
    return __libc_realloc(pointer, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
    count();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    count();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    count();
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}
void free(void* pointer) {
    __libc_free(pointer);
}
}

// operator new goes through malloc above, so it is counted there once.
void* operator new(std::size_t size) {
    void* p = std::malloc(size != 0 ? size : 1);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size != 0 ? size : 1);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    void* p = aligned_alloc(static_cast<std::size_t>(alignment), size != 0 ? size : 1);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return operator new(size, alignment);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace {

using wren::sim::Bump;
using wren::sim::GaussianNoise;
using wren::sim::LineSignal;

constexpr int kFrames = 100000;

LineSignal noisy(GaussianNoise& noise, int n, std::vector<Bump> bumps, int dead = -1,
                 double noiseCounts = 0.7) {
    LineSignal line;
    line.bumps = std::move(bumps);
    if (dead >= 0) {
        line.dead.resize(static_cast<std::size_t>(n));
        line.dead[static_cast<std::size_t>(dead)] = true;
    }
    line.perPixelOffset.resize(static_cast<std::size_t>(n));
    for (double& offset : line.perPixelOffset) offset = noiseCounts * noise.next();
    return line;
}

// senseMode, signal tap attached, --profile applied ("" none; "robust" runs
// every optional stage of the front end, "quality" those and the accuracy
// options).
using AllocationCase = std::tuple<int, bool, const char*>;

class ZeroAllocation : public ::testing::TestWithParam<AllocationCase> {
  protected:
    // Frames of each kind, built before the counter is armed.
    void prepare() {
        GaussianNoise noise(7);
        const int a = feeder.builder().layout().lineALength();
        const int b = feeder.builder().layout().lineBLength();
        const int deadA = static_cast<int>(std::lround(0.3 * (a - 1))) + 1;
        for (int v = 0; v < 16; ++v) {
            blank.push_back(feeder.builder().build(noisy(noise, a, {}), noisy(noise, b, {})));
            const double wobble = 0.002 * v;
            const std::vector<std::pair<LineSignal, LineSignal>> scenes = {
                {noisy(noise, a, {Bump{0.3 + wobble, 60.0, 3.0}, Bump{0.7, 40.0, 3.0}}),
                 noisy(noise, b, {Bump{0.35, 60.0, 3.0}, Bump{0.7 - wobble, 40.0, 3.0}})},
                {noisy(noise, a, {Bump{0.5 + wobble, 50.0, 3.0}, Bump{0.55, 50.0, 3.0}}),
                 noisy(noise, b, {Bump{0.45, 50.0, 3.0}, Bump{0.5 - wobble, 50.0, 3.0}})},
                {noisy(noise, a, {Bump{0.005 + wobble, 40.0, 4.0}}, -1, 4.0),
                 noisy(noise, b, {Bump{0.995 - wobble, 40.0, 4.0}}, -1, 4.0)},
                {noisy(noise, a, {Bump{0.3 + wobble, 50.0, 1.5}}, deadA),
                 noisy(noise, b, {Bump{0.6, 50.0, 1.5}})},
                {noisy(noise, a, {Bump{0.2 + wobble, 50.0, 3.0}, Bump{0.65, 45.0, 12.0}}),
                 noisy(noise, b, {Bump{0.8, 50.0, 3.0}, Bump{0.4 - wobble, 45.0, 12.0}})},
            };
            for (std::size_t s = 0; s < scenes.size(); ++s) {
                if (touched.size() <= s) touched.emplace_back();
                touched[s].push_back(feeder.builder().build(scenes[s].first, scenes[s].second));
            }
        }
        // The engine's targets (top left, top right, bottom left) as a sensor
        // mounted swapped and mirrored sees them: a = y, b = 1 - x.
        const double targets[3][2] = {{0.1, 0.1}, {0.9, 0.1}, {0.1, 0.9}};
        for (const auto& t : targets) {
            target.push_back(
                feeder.builder().build(noisy(noise, a, {Bump{t[1], 30.0, 3.0}}),
                                       noisy(noise, b, {Bump{1.0 - t[0], 30.0, 3.0}})));
        }
        work.resize(blank.front().size());
        feeder.lib().getConfig(&config);
    }

    dspOutData frame(const std::vector<unsigned char>& bytes) {
        std::memcpy(work.data(), bytes.data(), bytes.size());
        feeder.clock().advanceMs(10);
        return feeder.lib().process(work.data(), static_cast<int>(work.size()));
    }

    void TearDown() override { DspSignalTap::attach(nullptr); }

    FrameFeeder feeder;
    DspTapFrame tap;
    std::vector<std::vector<unsigned char>> blank;
    std::vector<std::vector<std::vector<unsigned char>>> touched;  // [scene][variant]
    std::vector<std::vector<unsigned char>> target;
    std::vector<unsigned char> work;
    dspConfig config{};
};

TEST_P(ZeroAllocation, FramesSlowPollsAndACalibrationRunNeverAllocate) {
    Memory::getInstance()->senseMode = std::get<0>(GetParam());
    const bool tapOn = std::get<1>(GetParam());
    std::vector<wren::sim::MemorySetting> settings;
    std::string error;
    ASSERT_TRUE(wren::sim::resolveMemorySettings(std::get<2>(GetParam()), {}, &settings, &error))
        << error;
    wren::sim::applyMemorySettings(settings, *Memory::getInstance());
    prepare();
    if (tapOn) {
        ASSERT_TRUE(DspSignalTap::attach(&tap));
    }
    int touchFrames = 0;
    int polls = 0;
    int lastFramesPerPoll = -1;
    unsigned char progress[3] = {0, 0, 0};
    bool calibrated = false;
    bool clearedByStop = false;
    int engineStateAfterStart = -1;

    AllocationCounter counter;
    for (int i = 0; i < kFrames; ++i) {
        // A scene for 3000 frames, then 500 frames lifted.
        const bool down = i % 3500 < 3000;
        const auto& scene = touched[static_cast<std::size_t>(i / 3500) % touched.size()];
        const dspOutData out = frame(down ? scene[i % 16] : blank[i % 16]);
        if (out.touchCount > 0) ++touchFrames;
        Memory* memory = Memory::getInstance();
        if (memory->framesPerPoll != lastFramesPerPoll) {
            ++polls;
            memory->framesPerPoll = lastFramesPerPoll = -1;
        }
    }
    for (int i = 0; i < 600; ++i) frame(blank[i % 16]);

    DspLib& lib = feeder.lib();
    lib.startCalibrate();
    for (int i = 0; i < 450; ++i)
        frame(blank[i % 16]);  // the engine takes the request up at a poll
    engineStateAfterStart = DspCalibrate::getInstance()->GetSM();
    for (int t = 0; t < 3; ++t) {
        for (int i = 0; i < 140; ++i) {
            frame(target[static_cast<std::size_t>(t)]);
            lib.getCalibrateData(progress);
        }
        for (int i = 0; i < 30; ++i) frame(blank[i % 16]);
    }
    lib.getCalibrateData(progress);
    calibrated = progress[2] == 1;
    lib.stopCalibrate();
    lib.getCalibrateData(progress);
    clearedByStop = progress[2] == 0;
    lib.setConfig(config);
    for (int i = 0; i < 300; ++i) frame(touched[0][i % 16]);
    const long counted = counter.stop();

    EXPECT_EQ(counted, 0) << "heap allocations after DspLib::getInstance()";
    // The run did what it claims: touches, slow polls, a finished calibration.
    EXPECT_GT(touchFrames, kFrames / 2);
    EXPECT_GT(polls, 450);
    EXPECT_EQ(engineStateAfterStart, 2);
    EXPECT_TRUE(calibrated);
    EXPECT_TRUE(clearedByStop);
    if (tapOn) {
        EXPECT_EQ(tap.frames, static_cast<std::uint64_t>(kFrames + 600 + 450 + 3 * 170 + 300));
    }
}

TEST(ZeroAllocationHook, CountsAllocationsWhileArmed) {
    // The hook itself: a vector's growth is seen, nothing is counted unarmed.
    AllocationCounter counter;
    std::vector<int>* values = new std::vector<int>(100, 1);
    void* raw = std::malloc(16);
    const long counted = counter.stop();
    std::free(raw);
    delete values;
    EXPECT_GE(counted, 3);
    void* later = std::malloc(16);
    std::free(later);
    EXPECT_EQ(allocations.load(), counted);
}

INSTANTIATE_TEST_SUITE_P(SenseModes, ZeroAllocation,
                         ::testing::Combine(::testing::Values(1, 2), ::testing::Bool(),
                                            ::testing::Values("", "robust", "quality")),
                         [](const ::testing::TestParamInfo<AllocationCase>& info) {
                             const std::string profile = std::get<2>(info.param);
                             return "senseMode" + std::to_string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "_tapOn" : "_tapOff") +
                                    (profile.empty() ? "" : "_" + profile);
                         });

}  // namespace
