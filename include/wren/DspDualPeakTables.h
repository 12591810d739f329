// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

// Sine tables with which the dual peak finder corrects its sub-sample fits,
// built once on first use and shared by both sensor lines' peak finders.
//
// The three tables sit back to back in one block of 257 + 257 + 1025 floats:
//   inner de-wiggle   [0..256]   entry i = sin(2 * (i / 256 * pi))
//                                indexed by k = (offset + 0.5) * 256, it reads -sin(2 pi offset)
//   inner de-modulate [0..256]   entry i = 1 - sin(i / 256 * pi)
//                                indexed the same way, it reads 1 - cos(pi offset)
//   outer de-modulate [0..1024]  entry i = sin(i / 1024 * pi)
//                                indexed by k = pos * 1024, it reads sin(pi pos)
// where offset (-0.5..0.5 samples) is a peak's distance from its centre
// sample and pos (0..1) its normalised position along the line. The last
// entry of each table is reachable and part of it.
class DspDualPeakTables {
  public:
    static constexpr int INNER_SIZE = 257;   // entries of each inner table
    static constexpr int OUTER_SIZE = 1025;  // entries of the outer table

    using InnerTable = float[INNER_SIZE];
    using OuterTable = float[OUTER_SIZE];

    // The single instance, created and filled on the first call and never
    // destroyed. Not thread-safe; the library runs on one thread.
    static DspDualPeakTables* GetInst();
    // Same as GetInst(), under the lower-case name the other singletons use.
    static DspDualPeakTables* getInst() { return GetInst(); }

    // Read access to the 257 inner de-wiggle entries.
    const InnerTable& GetInnerDeWiggleTable() const;
    // Read access to the 257 inner de-modulate entries.
    const InnerTable& GetInnerDeModulateTable() const;
    // Read access to the 1025 outer de-modulate entries.
    const OuterTable& GetOuterDeModulateTable() const;

    // Null until the first GetInst().
    static DspDualPeakTables* itsInst;

  private:
    DspDualPeakTables();

    float innerDeWiggle[INNER_SIZE] = {};
    float innerDeModulate[INNER_SIZE] = {};
    float outerDeModulate[OUTER_SIZE] = {};
};
