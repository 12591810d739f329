// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "Line.h"

namespace {

// Widened once; every comparison against the jump threshold is made in double.
constexpr double kJumpDistance = static_cast<double>(Line::INSERTTHRESHOLD);

// A jump is a distance not below the threshold; NaN counts as a jump, so a
// NaN point never enters a track that already holds points.
bool isJump(int length, double d) {
    return length > 0 && !(d < kJumpDistance);
}

}  // namespace

void Line::clear() {
    readyCount = 0;
    length = 0;
    pos = 0;
    direction.clear();
    noisePoint.clear();
    cleanCount = 0;
}

int Line::prePos() const {
    return (pos + kRingSize - 1) % kRingSize;
}

int Line::nextPos() const {
    return (pos + 1) % kRingSize;
}

double Line::Distance(const Point& p) const {
    return points[prePos()].distance(p);
}

double Line::InnerProduct(const Point& p) const {
    const Point& last = points[prePos()];
    const Point dir = direction.getDirection();
    return (p.x - last.x) * dir.x + (p.y - last.y) * dir.y;
}

double Line::IW(const Point& p) const {
    const double weighted = Distance(p) * WEIGHTS_CONSTANT;
    return weighted - InnerProduct(p);
}

void Line::store(const Point& p) {
    points[pos].copy(p);
    pos = nextPos();
    if (length < kRingSize) ++length;
}

void Line::insert(Point& p) {
    // Any insert, even one held back below, makes the track ready.
    readyCount = numDiscardDots;
    cleanCount = 0;
    const double d = Distance(p);
    if (isJump(length, d)) {
        deNoise(p);
        return;
    }
    noisePoint.clear();
    if (length == 0) {
        direction.setPrepoint(p);
    } else {
        direction.changeDirection(p);
    }
    store(p);
}

void Line::deNoise(Point& p) {
    if (noisePoint.state == 2 && noisePoint.distance(p) < DENOISE_RADIUS) {
        // Two frames agree on the new place: the finger really moved there. The held
        // point stays and the direction waits for the next ordinary insert.
        store(p);
        return;
    }
    noisePoint.copy(p);
    p.state = 0;
}

void Line::samelineinsert(Point& p) {
    readyCount = numDiscardDots;
    cleanCount = 0;
    // Motion along a shared coordinate says little about either finger's direction.
    direction.stepnumClear();
    const double d = Distance(p);
    if (isJump(length, d)) {
        p.state = 0;
        return;
    }
    noisePoint.clear();
    store(p);
}

void Line::configureNumDiscardDots(int n) {
    numDiscardDots = n / 13;
    numBreakPoints = n / 19;
}

const Point& Line::getPoint(int slot) const {
    return points[((slot % kRingSize) + kRingSize) % kRingSize];
}
