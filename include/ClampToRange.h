// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

namespace wren::detail {

// x limited to lo..hi (lo <= hi): lo when x < lo or x is a NaN, hi when
// x > hi, else x. The one limit the stages' CLAMP operations share; a NaN
// sample or setting lands on the lower bound, so an index derived from the
// result stays in range.
template <typename T>
constexpr T clampToRange(T x, T lo, T hi) {
    if (!(x >= lo)) return lo;
    if (x > hi) return hi;
    return x;
}

}  // namespace wren::detail
