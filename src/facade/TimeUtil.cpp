// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "TimeUtil.h"

#include <sys/time.h>

namespace {
// Turns wall-clock readings, from gettimeofday or an installed source, into milliseconds that
// carry on across midnight.
TimeUtil::TimeSource timeSource = nullptr;
void* timeSourceContext = nullptr;
}  // namespace

void TimeUtil::setTimeSource(TimeSource source, void* context) {
    timeSource = source;
    timeSourceContext = source != nullptr ? context : nullptr;
}

void TimeUtil::readClock(std::int64_t* seconds, std::int64_t* microseconds) {
    if (timeSource != nullptr) {
        timeSource(timeSourceContext, seconds, microseconds);
        return;
    }
    timeval now{};
    gettimeofday(&now, nullptr);
    *seconds = now.tv_sec;
    *microseconds = now.tv_usec;
}

std::int64_t TimeUtil::currentTimeMillis() {
    std::int64_t seconds = 0;
    std::int64_t microseconds = 0;
    readClock(&seconds, &microseconds);
    curTime = (seconds % 86400) * 1000 + microseconds / 1000;
    // A reading below the previous one counts as a new day: on day 0, 86399999 followed by 5
    // returns 86400005, not 5.
    if (curTime < preTime) ++day;
    preTime = curTime;
    return day * 86400000 + curTime;
}
