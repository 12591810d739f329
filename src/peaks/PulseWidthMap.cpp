// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "PulseWidthMap.h"

#include <cmath>

namespace {

constexpr int kFullLessons = static_cast<int>(1.0 / PulseWidthMap::kSlowestRate);

}  // namespace

void PulseWidthMap::Reset() {
    for (int z = 0; z < kZones; ++z) {
        sigma[z] = 0.0;
        lessons[z] = 0;
    }
}

double PulseWidthMap::ZoneOf(double position, int count) {
    const double z = position / static_cast<double>(count - 1) * (kZones - 1);
    if (!(z > 0.0)) return 0.0;
    return z < kZones - 1 ? z : kZones - 1;
}

int PulseWidthMap::NearestZone(double position, int count) {
    if (count < 2) return 0;
    return static_cast<int>(ZoneOf(position, count) + 0.5);
}

double PulseWidthMap::Learned(int zone) const {
    if (lessons[zone] > 0) return sigma[zone];
    for (int d = 1; d < kZones; ++d) {
        // The nearer neighbour first; on a tie the one towards sample 0.
        if (zone - d >= 0 && lessons[zone - d] > 0) return sigma[zone - d];
        if (zone + d < kZones && lessons[zone + d] > 0) return sigma[zone + d];
    }
    return 0.0;
}

double PulseWidthMap::Typical() const {
    double sum = 0.0;
    int learned = 0;
    for (int z = 0; z < kZones; ++z) {
        if (lessons[z] == 0) continue;
        sum += sigma[z];
        ++learned;
    }
    return learned > 0 ? sum / learned : 0.0;
}

double PulseWidthMap::At(double position, int count) const {
    if (count < 2) return 0.0;
    const double z = ZoneOf(position, count);
    const int low = static_cast<int>(z) < kZones - 1 ? static_cast<int>(z) : kZones - 2;
    const double f = z - low;
    return Learned(low) * (1.0 - f) + Learned(low + 1) * f;
}

void PulseWidthMap::Learn(double position, int count, double measured) {
    if (count < 2 || !(measured > 0.0) || !std::isfinite(measured)) return;
    const double z = ZoneOf(position, count);
    const int low = static_cast<int>(z) < kZones - 1 ? static_cast<int>(z) : kZones - 2;
    const double f = z - low;
    const int zones[2] = {low, low + 1};
    const double weights[2] = {1.0 - f, f};
    for (int k = 0; k < 2; ++k) {
        const int zone = zones[k];
        if (weights[k] <= 0.0) continue;
        // A zone learns its first width at once, from whichever lesson comes.
        if (lessons[zone] == 0) sigma[zone] = measured;
        const double rate =
            lessons[zone] + 1 < kFullLessons ? 1.0 / (lessons[zone] + 1) : kSlowestRate;
        sigma[zone] += weights[k] * rate * (measured - sigma[zone]);
        if (lessons[zone] < kFullLessons) ++lessons[zone];
    }
}
