// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspDualPeakTables.h"

#include <cmath>

// The instance is nothing but the three tables, back to back.
static_assert(sizeof(DspDualPeakTables) == sizeof(float) * (2 * DspDualPeakTables::INNER_SIZE +
                                                            DspDualPeakTables::OUTER_SIZE),
              "the correction tables hold nothing but their entries");

DspDualPeakTables* DspDualPeakTables::itsInst = nullptr;

namespace {
// pi as the double nearest to it; with the platform's double sin() this alone
// decides the entries, each computed in double and rounded to float once.
constexpr double kPi = 3.141592653589793;
}  // namespace

DspDualPeakTables* DspDualPeakTables::GetInst() {
    if (itsInst == nullptr) itsInst = new DspDualPeakTables();
    return itsInst;
}

DspDualPeakTables::DspDualPeakTables() {
    for (int i = 0; i < INNER_SIZE; ++i) {
        const double angle = static_cast<double>(i) / 256.0 * kPi;
        innerDeWiggle[i] = static_cast<float>(std::sin(2.0 * angle));
        innerDeModulate[i] = static_cast<float>(1.0 - std::sin(angle));
    }
    for (int i = 0; i < OUTER_SIZE; ++i) {
        outerDeModulate[i] = static_cast<float>(std::sin(static_cast<double>(i) / 1024.0 * kPi));
    }
}

const DspDualPeakTables::InnerTable& DspDualPeakTables::GetInnerDeWiggleTable() const {
    return innerDeWiggle;
}

const DspDualPeakTables::InnerTable& DspDualPeakTables::GetInnerDeModulateTable() const {
    return innerDeModulate;
}

const DspDualPeakTables::OuterTable& DspDualPeakTables::GetOuterDeModulateTable() const {
    return outerDeModulate;
}
