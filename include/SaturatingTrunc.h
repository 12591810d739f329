// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cmath>
#include <limits>
#include <type_traits>

namespace wren::detail {

// value (a float or a double) truncated towards zero into an int without
// undefined behaviour: a NaN reads as 0 and values beyond the int range
// saturate. Settings read from the host (a smoothing time, a threshold) and
// coordinates it hands over may be NaN or huge, and a plain floating-point
// to int conversion of those is undefined.
template <typename Real>
inline int saturatingTrunc(Real value) {
    static_assert(std::is_floating_point<Real>::value, "saturatingTrunc takes a float or double");
    constexpr Real kTwoTo31 = static_cast<Real>(2147483648.0);  // exact in float and double
    if (std::isnan(value)) return 0;
    if (value >= kTwoTo31) return std::numeric_limits<int>::max();
    if (value <= -kTwoTo31) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

}  // namespace wren::detail
