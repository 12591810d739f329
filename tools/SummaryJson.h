// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <string>

#include "AccuracySummary.h"

namespace wren::tools {

// The summary's figures as one JSON object (screen units, millimetres when a
// screen size is given, latencies in frames), for scripts.
std::string summaryJson(const wren::sim::SummaryFigures& figures,
                        const wren::sim::CaptureHeader& header, int senseMode,
                        const wren::sim::SummaryOptions& options,
                        const wren::sim::CalibrationOutcome* calibration);

}  // namespace wren::tools
