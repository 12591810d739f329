#pragma once

#include <cstdint>

// A test time source for the slow clock: wall-clock time that moves only when
// the test says so. Installs itself on construction, restores the system clock
// on destruction.
class FakeClock {
public:
    // 2026-06-01 12:00:00 UTC, well away from midnight.
    static constexpr std::int64_t kDefaultStartUs = 1780315200LL * 1000000LL;

    explicit FakeClock(std::int64_t startUs = kDefaultStartUs);
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    void setUs(std::int64_t epochUs) { nowUs = epochUs; }
    void advanceMs(std::int64_t ms) { nowUs += ms * 1000; }
    void advanceUs(std::int64_t us) { nowUs += us; }
    std::int64_t us() const { return nowUs; }

private:
    static void read(void* context, std::int64_t* seconds, std::int64_t* microseconds);
    std::int64_t nowUs;
};
