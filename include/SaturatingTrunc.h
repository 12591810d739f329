#pragma once

#include <cmath>
#include <limits>

// value truncated towards zero into an int without undefined behaviour: a NaN
// reads as 0 and values beyond the int range saturate. Settings read from the
// host (a smoothing time, a threshold) may be NaN or as large as INT_MAX, and
// a plain float-to-int conversion of those is undefined.
inline int saturatingTrunc(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}
