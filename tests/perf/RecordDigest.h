// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>
#include <cstring>

#include "dspOutData.h"

namespace wren_test {

inline std::uint32_t bits(float value) {
    std::uint32_t word = 0;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

// FNV-1a over 32-bit words; an output record goes in field by field, floats
// by their bits, so any change of any record changes the digest.
class Digest {
  public:
    void add(std::uint32_t word) {
        for (int k = 0; k < 4; ++k) {
            hash ^= (word >> (8 * k)) & 0xffu;
            hash *= 0x100000001b3ull;
        }
    }
    void add(const dspOutData& out) {
        add(bits(out.x1));
        add(bits(out.y1));
        add(static_cast<std::uint32_t>(out.state1));
        add(bits(out.x2));
        add(bits(out.y2));
        add(static_cast<std::uint32_t>(out.state2));
        add(static_cast<std::uint32_t>(out.touchCount));
    }
    std::uint64_t value() const { return hash; }

  private:
    std::uint64_t hash = 0xcbf29ce484222325ull;
};

}  // namespace wren_test
