// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <string>
#include <vector>

#include "MemoryOptions.h"
#include "QualityFigures.h"

namespace wren::tools {

// What wren quality prints: the conditions it ran under and the rows.
struct QualityReport {
    const wren::sim::QualityConditions& conditions;
    const MemoryOptions& memory;
    const std::vector<wren::sim::QualityRow>& rows;

    // One line: seed, screen, rate, noise, pulse, profile and settings.
    std::string conditionsLine() const;
    int passed() const;
};

// The table as text (aligned columns), Markdown, or one JSON object.
std::string qualityText(const QualityReport& report);
std::string qualityMarkdown(const QualityReport& report);
std::string qualityJson(const QualityReport& report);

// A self-contained HTML page: the table, then per row the plots of the jobs
// behind it (reported against true positions). False with a message when the
// file cannot be written.
bool writeQualityHtml(const std::string& path, const QualityReport& report,
                      const std::vector<wren::sim::BatteryJob>& jobs,
                      const std::vector<wren::sim::JobResult>& results, std::string* error);

}  // namespace wren::tools
