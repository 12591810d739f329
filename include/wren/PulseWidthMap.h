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
// width of the nearest zone that has. Each lesson comes with its weight, the
// information it carries about the width (the inverse of its relative
// variance, 1 / (sd / sigma)^2): a narrow pulse halfway between two samples,
// or one that the end of the line cuts, tells far less than one centred on
// a sample. A zone keeps the inverse-variance weighted mean of its lessons
// (each shared between the two zones around it by the interpolation
// weights), starting from a prior when it is given one, and counts their
// information up to kFullInformation: from there on it is an exponential
// average whose memory holds that much information, so that it still
// follows a slow change.
class PulseWidthMap {
  public:
    static constexpr int kZones = 8;
    // The width known to 0.5 %: about 30 lessons of a pulse centred in the
    // line at 1 count of noise, 1 / kFullInformation of a unit weight.
    static constexpr double kFullInformation = 1.0 / (0.005 * 0.005);
    static constexpr int kMaxLessons = 32;  // lessons are counted up to this

    // Forgets everything.
    void Reset();
    // Standard deviation of the pulse (samples) at position (samples from
    // sample 0) on a line of count samples (count >= 2); 0 while nothing has
    // been learned.
    double At(double position, int count) const;
    // Learns that the pulse at position has standard deviation sigma
    // (samples) with the information weight (above 0). A zone that has
    // learned nothing starts from prior (samples) with priorWeight, or,
    // without a prior (either not above 0), from the lesson itself. A sigma
    // or weight that is not positive and finite is ignored.
    void Learn(double position, int count, double sigma, double weight, double prior = 0.0,
               double priorWeight = 0.0);
    // The mean of the widths the zones have learned (samples); 0 while none has.
    double Typical() const;
    // The information (1 / relative variance) behind At(position, count),
    // interpolated as the width is; 0 while nothing has been learned.
    double InformationAt(double position, int count) const;
    // The mean information of the zones that have learned; 0 while none has.
    double TypicalInformation() const;
    // Lessons the zone nearest position has taken, up to kMaxLessons.
    int LessonsAt(double position, int count) const {
        return lessons[NearestZone(position, count)];
    }
    // Lessons zone (0..kZones - 1) has taken.
    int LessonsIn(int zone) const { return lessons[zone]; }
    // Information zone (0..kZones - 1) holds about its width, prior
    // included, up to kFullInformation.
    double InformationIn(int zone) const { return information[zone]; }
    // Whether the zone nearest position has learned a width of its own.
    bool HasLearned(double position, int count) const {
        return lessons[NearestZone(position, count)] > 0;
    }
    // The zone nearest position (0..kZones - 1).
    static int NearestZone(double position, int count);

  private:
    // The mean of values over the zones with a lesson (0 when none has).
    double MeanOverLearned(const double* values) const;
    // Zone coordinate of position: 0 at sample 0, kZones - 1 at the last sample.
    static double ZoneOf(double position, int count);
    // The two zones around position: it lies at low + share in zone
    // coordinates, low in 0..kZones - 2 (count >= 2).
    struct Between {
        int low;
        double share;
    };
    static Between Around(double position, int count);
    // The nearest zone that has learned (zone itself first; -1: none).
    int LearnedZone(int zone) const;
    // values (one per zone) interpolated at position from the two zones
    // around it, each taking the nearest learned zone's value; 0 while no
    // zone has learned.
    double Interpolated(const double* values, double position, int count) const;

    double sigma[kZones] = {};        // samples; 0 = not learned yet
    double information[kZones] = {};  // 1 / relative variance of sigma, up to kFullInformation
    int lessons[kZones] = {};         // lessons taken, counted up to kMaxLessons
};
