// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <string>
#include <vector>

namespace wren::sim {

// Shape of a contact's rise on a line.
enum class PulseShape {
    Gaussian,  // a fingertip
    FlatTop,   // a plateau with soft edges: a flattened finger, a palm, a sleeve
};

// How a reading becomes an 8-bit sample.
enum class Digitise {
    Wrap,  // modulo 256, as the sensor's counter does
    Clip,  // saturate at 0 and 255, as a converter at the end of its range does
};

// Sensor line 0 is line A, 1 is line B.
constexpr int kLineA = 0;
constexpr int kLineB = 1;

// A sample that misbehaves for the whole capture.
struct SampleFault {
    enum class Kind {
        Dead,   // sees no touch: reads its background and noise only
        Stuck,  // always reads `value`
    };
    Kind kind = Kind::Dead;
    int line = kLineA;
    int sample = 0;  // index on the line, 0-based
    int value = 0;   // the stuck reading, 0..255
};

// One corrupted byte: the sample's reading XOR mask, in the one frame whose
// nominal time is nearest tS.
struct Glitch {
    double tS = 0.0;
    int line = kLineA;
    int sample = 0;
    int mask = 0x80;  // the bits flipped, 1..255
};

// The background of a line (or of the samples first..last on it) moves by
// `counts` at tS and stays there: a lamp switched on, sunlight through a blind.
struct AmbientStep {
    double tS = 0.0;
    double counts = 0.0;
    int line = -1;  // -1 both lines
    int first = 0;  // first sample moved
    int last = -1;  // last sample moved; -1 to the end of the line
};

// Extra Gaussian noise of sigmaCounts on every sample from startS for
// durationS: a switching power supply, a fluorescent lamp.
struct InterferenceBurst {
    double startS = 0.0;
    double durationS = 0.0;
    double sigmaCounts = 0.0;
};

// Things that happen at given times during a capture; a scenario may bring
// its own, the simulator's options add more.
struct SensorEvents {
    std::vector<Glitch> glitches;
    std::vector<AmbientStep> steps;
    std::vector<InterferenceBurst> bursts;

    bool empty() const { return glitches.empty() && steps.empty() && bursts.empty(); }
    // Appends other's events.
    void add(const SensorEvents& other);
};

// Properties of the sensor beyond the plain model; each is off by default.
struct SensorEffects {
    PulseShape fingerShape = PulseShape::Gaussian;  // for strokes that do not name one
    Digitise digitise = Digitise::Wrap;
    std::vector<SampleFault> faults;
    // Share of a sample's touch signal that also reaches each neighbour
    // (0..0.5): light leaking between photodiodes.
    double crosstalk = 0.0;
    // Standard deviation of a frame's timestamp around its nominal time, in
    // microseconds: the scan is regular, its arrival at the host is not.
    // Timestamps never go backwards.
    double jitterUs = 0.0;
    // Share of frames lost on the way to the host (0..0.5): a dropped frame
    // is scanned but never handed over.
    double dropRate = 0.0;
    SensorEvents events;

    // " name=value..." for every effect that is on, for a capture's source
    // line; "" when all are off.
    std::string describe() const;
};

// Parsers for the command line, each false with a message in *error.
//   "A:12"                     line and sample (dead)
//   "B:5=255"                  line, sample, stuck value
//   "5.2:A:20:0x80"            glitch: time s, line, sample, mask (decimal or 0x hex)
//   "6:-150" "6:-150:A" "6:-150:AB:10-20"  ambient step: time s, counts, line
//                              (A, B or AB for both), samples
//   "5:0.1:8"                  burst: start s, duration s, sigma counts
bool parseDeadSample(const std::string& text, SampleFault* fault, std::string* error);
bool parseStuckSample(const std::string& text, SampleFault* fault, std::string* error);
bool parseGlitch(const std::string& text, Glitch* glitch, std::string* error);
bool parseAmbientStep(const std::string& text, AmbientStep* step, std::string* error);
bool parseBurst(const std::string& text, InterferenceBurst* burst, std::string* error);
bool parsePulseShape(const std::string& text, PulseShape* shape, std::string* error);

}  // namespace wren::sim
