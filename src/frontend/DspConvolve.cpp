#include "DspConvolve.h"

#include <cmath>

void DspConvolve::push(int n, int lineIndex, bool lastLine, const float* input) {
    if (n < kMinSamples || input == nullptr) return;
    n = CLAMP(n, 0, kMaxSamples);
    ConvolveProcess(n, input, outputLine);
    peakFinder.push(n, lineIndex, lastLine, outputLine);
}

void DspConvolve::PollSlow() { peakFinder.PollSlow(); }

void DspConvolve::ConvolveInit(int n) {
    n = CLAMP(n, 0, kMaxSamples);
    if (n == matrixLength) return;
    matrixLength = n;
    const float shape[kTemplateSize] = {1.0f, 3.0f, 6.0f, 3.0f, 1.0f};
    for (int k = 0; k < kTemplateSize; ++k) bump[k] = shape[k];
    centre = kTemplateCentre;
    last = kTemplateLast;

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
            matrix[i][j] = (bump[centre + j - i] - mean) / deviation;
        }
    }
}

float DspConvolve::ConvolveStep(int n, int i, const float* input) const {
    const int first = i - centre < 0 ? 0 : i - centre;
    const int end = i + (last - centre) > n - 1 ? n - 1 : i + (last - centre);
    float sum = 0.0f;
    // Ascending order, rounded to float after every product and every sum.
    for (int j = first; j <= end; ++j) {
        const float product = input[j] * matrix[i][j];
        sum = sum + product;
    }
    return sum;
}

void DspConvolve::ConvolveProcess(int n, const float* input, float* output) {
    n = CLAMP(n, 0, kMaxSamples);
    ConvolveInit(n);
    for (int i = 0; i < n; ++i) output[i] = ConvolveStep(n, i, input);
}
