// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

// The pulse width of one sensor line, learned from its own touches, as a
// function of the position along the line: a panel's pulse width is not known
// in advance and changes across the screen.
//
// kZones zones sit evenly along the line, the first on sample 0 and the last
// on the last sample; a width in between is interpolated linearly from the
// two zones around it, and a zone that has learned nothing yet takes the
// width of the nearest zone that has. Each lesson moves the two zones around
// its position towards the measured width, each by its share of the
// interpolation weight times a rate that starts at 1 (the first lesson is
// taken as it is) and falls as 1 / lessons to kSlowestRate: an average of
// the first lessons, then an exponential average over about 1 / kSlowestRate
// of them.
class PulseWidthMap {
  public:
    static constexpr int kZones = 8;
    static constexpr double kSlowestRate = 1.0 / 32.0;

    // Forgets everything.
    void Reset();
    // Standard deviation of the pulse (samples) at position (samples from
    // sample 0) on a line of count samples (count >= 2); 0 while nothing has
    // been learned.
    double At(double position, int count) const;
    // Learns that the pulse at position has standard deviation sigma
    // (samples, above 0; anything else is ignored).
    void Learn(double position, int count, double sigma);
    // The mean of the widths the zones have learned (samples); 0 while none has.
    double Typical() const;
    // Lessons the zone nearest position has taken, up to 1 / kSlowestRate.
    int LessonsAt(double position, int count) const {
        return lessons[NearestZone(position, count)];
    }
    // Lessons zone (0..kZones - 1) has taken.
    int LessonsIn(int zone) const { return lessons[zone]; }
    // Whether the zone nearest position has learned a width of its own.
    bool HasLearned(double position, int count) const {
        return lessons[NearestZone(position, count)] > 0;
    }
    // The zone nearest position (0..kZones - 1).
    static int NearestZone(double position, int count);

  private:
    // Zone coordinate of position: 0 at sample 0, kZones - 1 at the last sample.
    static double ZoneOf(double position, int count);
    double Learned(int zone) const;

    double sigma[kZones] = {};  // samples; 0 = not learned yet
    int lessons[kZones] = {};   // lessons taken, counted up to 1 / kSlowestRate
};
