// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>
#include <random>

namespace wren::sim {

// Seeded standard-normal numbers that are the same on every platform: the
// 64-bit Mersenne Twister is fully specified, and the Box-Muller transform is
// done here rather than by std::normal_distribution, whose algorithm the
// standard leaves open.
class GaussianNoise {
  public:
    explicit GaussianNoise(std::uint64_t seed);

    // One draw from N(0, 1).
    double next();
    // One draw uniform in [0, 1).
    double uniform();

  private:
    std::mt19937_64 engine;
    bool haveSpare = false;
    double spare = 0.0;
};

}  // namespace wren::sim
