// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Reads typed values off the front of a fuzz input; once the input is used
// up every read returns zeros, so a target never reads past it.
class FuzzInput {
  public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return size_ == 0; }

    template <typename T>
    T take() {
        T value{};
        const std::size_t n = size_ < sizeof(T) ? size_ : sizeof(T);
        std::memcpy(&value, data_, n);
        data_ += n;
        size_ -= n;
        return value;
    }

    // Copies up to count bytes into out, zero-filling the rest.
    void takeBytes(std::uint8_t* out, std::size_t count) {
        const std::size_t n = size_ < count ? size_ : count;
        std::memcpy(out, data_, n);
        std::memset(out + n, 0, count - n);
        data_ += n;
        size_ -= n;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
};
