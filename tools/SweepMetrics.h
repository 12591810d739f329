// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wren/dspOutData.h>

namespace wren::tools {

// What the output records of one replay show without ground truth, per
// output pointer: contacts are runs of frames with a state above 0.
//  - contacts: runs that last longer than kShortFrames;
//  - short contacts: runs of at most kShortFrames frames (50 ms at 100 Hz),
//    which a person cannot make on purpose and which noise makes easily;
//  - held jitter: RMS distance of each report from the mean of the 9 reports
//    centred on it, over contacts of at least kJitterFrames frames. The
//    centred mean follows a steady drag exactly, so the figure is the
//    unsteadiness of the reports, not the finger's travel.
class ContactStats {
  public:
    static constexpr int kShortFrames = 5;
    static constexpr int kJitterFrames = 30;
    static constexpr int kJitterHalfWindow = 4;

    void add(const dspOutData& out);
    // Closes the open runs; call once after the last frame.
    void finish();

    int contacts() const { return longRuns; }
    int shortContacts() const { return shortRuns; }
    // Screen units; 0 when no contact was long enough.
    double heldJitter() const;

  private:
    void closeRun(int slot);

    std::vector<double> runX[2];
    std::vector<double> runY[2];
    int longRuns = 0;
    int shortRuns = 0;
    double squareSum = 0.0;
    std::int64_t squareCount = 0;
};

// The figures of one combination, as the sweep table shows them.
struct SweepFigures {
    bool ok = false;  // false when the replay could not run
    bool truth = false;
    // With ground truth.
    double errorMean = 0.0;  // screen units
    int missed = 0;
    int falseTouches = 0;
    double latencyMs = -1.0;  // contact to first report, mean; -1 when no contact was reported
    // From the output alone (always measured).
    int contacts = 0;
    int shortContacts = 0;
    double heldJitter = 0.0;

    // One line of numbers, and back: how a worker process hands its figures over.
    std::string serialise() const;
    static bool parse(const std::string& text, SweepFigures* figures);
};

// The index of the best combination, -1 when none ran. With ground truth the
// fewest misses plus false touches win, then the smaller mean error, then the
// shorter latency; without it the fewest short contacts, then the smaller
// held jitter, then the most contacts.
int bestCombination(const std::vector<SweepFigures>& figures);

}  // namespace wren::tools
