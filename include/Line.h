// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "Direction.h"
#include "Point.h"

// The track of one finger: a ring of its recent positions, its direction of
// motion, a de-noising rule that holds back a sudden jump until a second frame
// confirms it, and the counters by which the touch-state logic decides when
// the track is ready and when a lost track is cleared. All positions and
// distances are in normalised sensor units. Fixed storage, no allocation.
class Line {
  public:
    static constexpr int kRingSize = 128;
    // A candidate this far or farther from the last point is a jump. Kept as a
    // float and always compared widened to double (0.100000001490116...).
    static constexpr float INSERTTHRESHOLD = 0.1f;
    // 1 + 1/sqrt(2) to eight digits; IW uses this value, not the exact one.
    static constexpr double WEIGHTS_CONSTANT = 1.7071068;
    // A second jump closer than this to the held one confirms it: the float
    // threshold widened, times the double 0.7 (0.0700000010430812).
    static constexpr double DENOISE_RADIUS = static_cast<double>(INSERTTHRESHOLD) * 0.7;

    // Empty track, limits 6 (readiness) and 4 (break frames), new direction.
    Line() = default;

    // Empties the track: length, pos, readiness and clean counters to 0, direction and
    // held jump cleared. The ring contents and both limits are kept.
    void clear();

    // Ring slot of the most recent point, (pos + 127) mod 128.
    int prePos() const;
    // Ring slot after the next write, (pos + 1) mod 128.
    int nextPos() const;

    // Score functions: only meaningful while getLength() > 0 (they read the last point).
    // Distance from the last point to p.
    double Distance(const Point& p) const;
    // (p - last) . direction; 0 while the track has no direction yet.
    double InnerProduct(const Point& p) const;
    // Cost of p continuing the track, lower is better: Distance * WEIGHTS_CONSTANT
    // (rounded to double) minus InnerProduct, i.e. D * (1.7071068 - cos theta).
    double IW(const Point& p) const;
    // The cost the merges choose between candidates by: IW, or with
    // byDistance the distance alone (while a newcomer's bump merged with the
    // track's own, the direction it learned points towards the newcomer).
    double ChoiceCost(const Point& p, bool byDistance) const {
        return byDistance ? Distance(p) : IW(p);
    }

    // Ordinary insert. Makes the track ready and resets the clean counter. A point
    // closer than INSERTTHRESHOLD (or the first of an empty track) is stored and moves
    // the direction; a jump goes through deNoise, which may set p.state to 0.
    void insert(Point& p);
    // Insert while both fingers share one coordinate: like insert, but a jump is refused
    // (p.state = 0, nothing stored, held jump kept), a stored point leaves the direction
    // alone, and the direction is frozen for the next two ordinary inserts.
    void samelineinsert(Point& p);
    // Jump handling for insert: with a held jump and p within DENOISE_RADIUS of it, p is
    // stored (state kept, direction not moved, held jump kept); otherwise p replaces the
    // held jump and its state is set to 0.
    void deNoise(Point& p);

    void readyinc() { ++readyCount; }
    void readyClear() { readyCount = 0; }
    // True once readyCount has reached numDiscardDots.
    bool getReady() const { return readyCount >= numDiscardDots; }
    void incClean() { ++cleanCount; }
    // True when the track has gone numBreakPoints frames without a point, or holds at most one.
    bool isClear() const { return cleanCount >= numBreakPoints || length <= 1; }

    // Points written since the last clear, 0..128.
    int getLength() const { return length; }
    int getNumDiscardDots() const { return numDiscardDots; }
    int getNumBreakPoints() const { return numBreakPoints; }
    // Sets both limits from the input frames per slow poll: numDiscardDots = n / 13 and
    // numBreakPoints = n / 19, truncating toward zero.
    void configureNumDiscardDots(int n);

    // Read-only views of the state.
    int getPos() const { return pos; }
    int getReadyCount() const { return readyCount; }
    int getCleanCount() const { return cleanCount; }
    // The ring slot `slot`, taken modulo kRingSize.
    const Point& getPoint(int slot) const;
    // The most recent point (slot prePos()); stale while the track is empty.
    const Point& getLastPoint() const { return points[prePos()]; }
    // The held jump; its state is 2 while one is held.
    const Point& getNoisePoint() const { return noisePoint; }
    const Direction& getDirection() const { return direction; }

  private:
    // Stores p at pos and advances the ring; length saturates at kRingSize.
    void store(const Point& p);

    int numBreakPoints = 4;        // frames without a point before the track is cleared
    int numDiscardDots = 6;        // readiness limit
    Point points[kRingSize] = {};  // ring of recent positions
    int length = 0;                // 0..kRingSize
    int pos = 0;                   // slot of the next write, 0..kRingSize-1
    Direction direction;           // direction of motion
    int readyCount = 0;            // readiness counter
    Point noisePoint;              // held jump, state 2 while held
    int cleanCount = 0;            // frames since the last insert
};
