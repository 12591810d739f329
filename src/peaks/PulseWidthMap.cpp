// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "PulseWidthMap.h"

#include <algorithm>
#include <cmath>

// Keeps a pulse width and the information behind it for zones spread evenly along a line of
// samples. Learn splits a measurement between the two zones around its position, and At and
// InformationAt blend the same two zones when reading. A zone's values count only while its lesson
// count is above zero; until then reads borrow from the nearest learned zone, and yield 0 when
// there is none.
void PulseWidthMap::Reset() {
    for (int z = 0; z < kZones; ++z) {
        sigma[z] = 0.0;
        information[z] = 0.0;
        lessons[z] = 0;
    }
}

// Sample 0 maps to zone 0 and sample count - 1 to the last zone. Callers must ensure count is at
// least 2, as 1 would divide by zero.
double PulseWidthMap::ZoneOf(double position, int count) {
    const double z = position / static_cast<double>(count - 1) * (kZones - 1);
    // Negated so that a NaN position also lands in zone 0.
    if (!(z > 0.0)) return 0.0;
    return z < kZones - 1 ? z : kZones - 1;
}

int PulseWidthMap::NearestZone(double position, int count) {
    if (count < 2) return 0;
    return static_cast<int>(ZoneOf(position, count) + 0.5);
}

int PulseWidthMap::LearnedZone(int zone) const {
    if (lessons[zone] > 0) return zone;
    for (int d = 1; d < kZones; ++d) {
        // The nearer neighbour first; on a tie the one towards sample 0.
        if (zone - d >= 0 && lessons[zone - d] > 0) return zone - d;
        if (zone + d < kZones && lessons[zone + d] > 0) return zone + d;
    }
    return -1;
}

PulseWidthMap::Between PulseWidthMap::Around(double position, int count) {
    const double z = ZoneOf(position, count);
    // Capped at kZones - 2 so that low + 1 is still a zone; the last sample gets that low with a
    // share of 1.
    const int low = static_cast<int>(z) < kZones - 1 ? static_cast<int>(z) : kZones - 2;
    return Between{low, z - low};
}

double PulseWidthMap::Interpolated(const double* values, double position, int count) const {
    if (count < 2) return 0.0;
    const Between between = Around(position, count);
    // Either both zones find a learned one or, with no lesson anywhere,
    // neither does.
    const int a = LearnedZone(between.low);
    const int b = LearnedZone(between.low + 1);
    if (a < 0 || b < 0) return 0.0;
    return values[a] * (1.0 - between.share) + values[b] * between.share;
}

double PulseWidthMap::InformationAt(double position, int count) const {
    return Interpolated(information, position, count);
}

double PulseWidthMap::MeanOverLearned(const double* values) const {
    double sum = 0.0;
    int learned = 0;
    for (int z = 0; z < kZones; ++z) {
        if (lessons[z] == 0) continue;
        sum += values[z];
        ++learned;
    }
    return learned > 0 ? sum / learned : 0.0;
}

double PulseWidthMap::TypicalInformation() const {
    return MeanOverLearned(information);
}

double PulseWidthMap::Typical() const {
    return MeanOverLearned(sigma);
}

double PulseWidthMap::At(double position, int count) const {
    return Interpolated(sigma, position, count);
}

void PulseWidthMap::Learn(double position, int count, double measured, double weight, double prior,
                          double priorWeight) {
    if (count < 2 || !(measured > 0.0) || !std::isfinite(measured) || !(weight > 0.0) ||
        !std::isfinite(weight))
        return;
    const bool hasPrior =
        prior > 0.0 && std::isfinite(prior) && priorWeight > 0.0 && std::isfinite(priorWeight);
    const Between between = Around(position, count);
    const int zones[2] = {between.low, between.low + 1};
    const double shares[2] = {1.0 - between.share, between.share};
    for (int k = 0; k < 2; ++k) {
        const int zone = zones[k];
        // A zone with no share must not be marked as learned, and with no information yet it would
        // divide zero by zero below.
        if (shares[k] <= 0.0) continue;
        if (lessons[zone] == 0) {
            sigma[zone] = hasPrior ? prior : measured;
            // Without a prior the zone starts with no information, so its first lesson sets the
            // width to the measurement in full.
            information[zone] = hasPrior ? std::min(priorWeight, kFullInformation) : 0.0;
        }
        // Inverse-variance weighting: the lesson moves the zone by its share
        // of the information the two hold together.
        const double taught = shares[k] * weight;
        const double held = information[zone] + taught;
        // With 3 held and 1 taught, a width of 2.0 measured as 4.0 moves a quarter of the way, to
        // 2.5.
        sigma[zone] += taught / held * (measured - sigma[zone]);
        // The cap keeps a long-taught zone able to follow new measurements.
        information[zone] = std::min(held, kFullInformation);
        if (lessons[zone] < kMaxLessons) ++lessons[zone];
    }
}
