// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspConvolve.h"

#include "ClampToRange.h"

#include <cmath>
#include <cstdint>

namespace {

// Rows begin..end - 1, all with five taps: sum from 0, column i - 2 first,
// rounded to float after every product and every sum, as ConvolveStep does.
// The pointers do not overlap, so the compiler may run several rows at once.
void FilterInterior(const float* __restrict input, const float* __restrict w0,
                    const float* __restrict w1, const float* __restrict w2,
                    const float* __restrict w3, const float* __restrict w4,
                    float* __restrict output, int begin, int end) {
    for (int i = begin; i < end; ++i) {
        float sum = 0.0f;
        sum = sum + input[i - 2] * w0[i];
        sum = sum + input[i - 1] * w1[i];
        sum = sum + input[i] * w2[i];
        sum = sum + input[i + 1] * w3[i];
        sum = sum + input[i + 2] * w4[i];
        output[i] = sum;
    }
}

}  // namespace

void DspConvolve::push(int n, int lineIndex, bool lastLine, const float* input) {
    if (n < kMinSamples || input == nullptr) return;
    n = CLAMP(n, 0, kMaxSamples);
    ConvolveProcess(n, input, outputLine);
    peakFinder.push(n, lineIndex, lastLine, outputLine, input);
}

void DspConvolve::PollSlow() {
    peakFinder.PollSlow();
}

void DspConvolve::ConvolveInit(int n) {
    n = CLAMP(n, 0, kMaxSamples);
    if (n == matrixLength) return;
    matrixLength = n;
    const float shape[kTemplateSize] = {1.0f, 3.0f, 6.0f, 3.0f, 1.0f};
    for (int k = 0; k < kTemplateSize; ++k) bump[k] = shape[k];
    centre = kTemplateCentre;
    last = kTemplateLast;

    for (int k = 0; k < kTemplateSize; ++k) {
        for (int i = 0; i < kMaxSamples; ++i) band[k][i] = 0.0f;
    }

    // Every step below rounds to float where the weights are defined to, so
    // that both lines and every build give the same weights to the bit.
    for (int i = 0; i < n; ++i) {
        const int first = i - centre < 0 ? 0 : i - centre;
        const int end = i + (last - centre) > n - 1 ? n - 1 : i + (last - centre);
        const int columns = end - first + 1;

        float sum = 0.0f;
        for (int j = first; j <= end; ++j) sum = sum + bump[centre + j - i];
        const float mean = sum / static_cast<float>(columns);

        // The difference is rounded to float, its square formed exactly in
        // double, and the running sum rounded back to float after each term;
        // squaring in float instead moves the full row's outer weights by one ulp.
        float squares = 0.0f;
        for (int j = first; j <= end; ++j) {
            const double difference = bump[centre + j - i] - mean;
            squares = static_cast<float>(static_cast<double>(squares) + difference * difference);
        }
        const float variance = squares / static_cast<float>(columns);
        const float deviation = static_cast<float>(std::sqrt(static_cast<double>(variance)));

        for (int j = first; j <= end; ++j) {
            band[centre + j - i][i] = (bump[centre + j - i] - mean) / deviation;
        }
    }
}

float DspConvolve::ConvolveStep(int n, int i, const float* input) const {
    const int first = i - centre < 0 ? 0 : i - centre;
    const int end = i + (last - centre) > n - 1 ? n - 1 : i + (last - centre);
    float sum = 0.0f;
    // Ascending order, rounded to float after every product and every sum.
    for (int j = first; j <= end; ++j) {
        const float product = input[j] * band[centre + j - i][i];
        sum = sum + product;
    }
    return sum;
}

void DspConvolve::ConvolveProcess(int n, const float* input, float* output) {
    n = CLAMP(n, 0, kMaxSamples);
    ConvolveInit(n);
    // Rows 0, 1, n - 2 and n - 1 have cut templates; every row between them
    // has all five taps and goes through FilterInterior, which gives the same
    // bits as ConvolveStep.
    const int interiorEnd = n - 2;
    int i = 0;
    for (; i < n && i < 2; ++i) output[i] = ConvolveStep(n, i, input);
    if (interiorEnd > i) {
        const auto address = [](const float* p) { return reinterpret_cast<std::uintptr_t>(p); };
        const bool apart =
            address(output + n) <= address(input) || address(input + n) <= address(output);
        if (apart) {
            FilterInterior(input, band[0], band[1], band[2], band[3], band[4], output, i,
                           interiorEnd);
            i = interiorEnd;
        } else {
            // Filtering in place: each row must see the rows before it already written.
            for (; i < interiorEnd; ++i) output[i] = ConvolveStep(n, i, input);
        }
    }
    for (; i < n; ++i) output[i] = ConvolveStep(n, i, input);
}

int DspConvolve::CLAMP(int value, int low, int high) {
    return wren::detail::clampToRange(value, low, high);
}
