// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "GaussianNoise.h"

#include <cmath>

namespace wren::sim {

namespace {
constexpr double kTwoPi = 6.28318530717958647692;
}

GaussianNoise::GaussianNoise(std::uint64_t seed) : engine(seed) {}

double GaussianNoise::uniform() {
    // 53 random bits give every double in [0, 1) on a 2^-53 grid.
    return static_cast<double>(engine() >> 11) * (1.0 / 9007199254740992.0);
}

double GaussianNoise::next() {
    if (haveSpare) {
        haveSpare = false;
        return spare;
    }
    const double u1 = 1.0 - uniform();  // (0, 1]: log stays finite
    const double u2 = uniform();
    const double r = std::sqrt(-2.0 * std::log(u1));
    spare = r * std::sin(kTwoPi * u2);
    haveSpare = true;
    return r * std::cos(kTwoPi * u2);
}

}  // namespace wren::sim
