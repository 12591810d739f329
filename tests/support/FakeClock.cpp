/*
 * Registers the clock object as TimeUtil's time source for its lifetime and splits its microsecond
 * count into seconds and remainder.
 */
#include "FakeClock.h"

#include "TimeUtil.h"

FakeClock::FakeClock(std::int64_t startUs) : nowUs(startUs) { TimeUtil::setTimeSource(&FakeClock::read, this); }

FakeClock::~FakeClock() { TimeUtil::setTimeSource(nullptr, nullptr); }

void FakeClock::read(void* context, std::int64_t* seconds, std::int64_t* microseconds) {
    const auto* clock = static_cast<const FakeClock*>(context);
    *seconds = clock->nowUs / 1000000;
    *microseconds = clock->nowUs % 1000000;
}
