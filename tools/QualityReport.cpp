// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "QualityReport.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace wren::tools {

namespace {

// Renders a finished quality report as aligned text, Markdown or JSON. The three forms share the
// line that describes the run's conditions and the count of passed rows, so they agree on both.
// Nothing is measured here: the pass flags and the texts for limits and measurements arrive ready
// in the rows, and each function returns a string for the caller to print.
std::string num(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Fills with spaces on the right and never cuts. Width is counted in bytes, so a multi-byte
// character takes more than one place.
std::string padded(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

}  // namespace

std::string QualityReport::conditionsLine() const {
    const wren::sim::SimulatorOptions& s = conditions.sensor;
    std::string settings;
    for (const wren::sim::MemorySetting& m : conditions.settings)
        settings += (settings.empty() ? "" : " ") + m.text();
    std::string line = "seed " + std::to_string(conditions.seed) + ", screen " +
                       num(conditions.screen.widthMm) + " x " + num(conditions.screen.heightMm) +
                       " mm, " + num(s.rateHz) + " Hz, noise " + num(s.noiseCounts) +
                       (s.noiseCounts == 1.0 ? " count" : " counts") + ", fingers " +
                       num(s.fingerCounts) + " counts and " + num(s.fingerWidth) + " samples wide";
    const std::string effects = s.effects.describe();
    // No space is put between the word and the text, so describe() has to bring its own separator.
    if (!effects.empty()) line += ", effects" + effects;
    line += ", profile " + (memory.profile.empty() ? std::string("none") : memory.profile);
    line += ", settings " + (settings.empty() ? std::string("default") : settings);
    return line;
}

int QualityReport::passed() const {
    return static_cast<int>(
        std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.pass; }));
}

std::string qualityText(const QualityReport& report) {
    // The starting widths are the lengths of the headings requirement, limit and measured. The
    // loop only widens them, so an empty report still lines up.
    std::size_t width[3] = {11, 5, 8};
    for (const auto& r : report.rows) {
        width[0] = std::max(width[0], r.requirement.size());
        width[1] = std::max(width[1], r.limitText.size());
        width[2] = std::max(width[2], r.measuredText.size());
    }
    // The widths must be final by now, since the heading and every row are padded with them.
    std::string out = "wren quality: " + report.conditionsLine() + "\n\n";
    out += padded("requirement", width[0]) + "  " + padded("limit", width[1]) + "  " +
           padded("measured", width[2]) + "  result\n";
    for (const auto& r : report.rows)
        out += padded(r.requirement, width[0]) + "  " + padded(r.limitText, width[1]) + "  " +
               padded(r.measuredText, width[2]) + "  " + (r.pass ? "pass" : "FAIL") + "\n";
    out += "\n" + std::to_string(report.passed()) + " of " + std::to_string(report.rows.size()) +
           " requirements pass\n";
    return out;
}

std::string qualityMarkdown(const QualityReport& report) {
    std::string out = "Conditions: " + report.conditionsLine() + ".\n\n";
    out += "| requirement | limit | measured | result |\n|---|---|---|---|\n";
    for (const auto& r : report.rows)
        out += "| " + r.requirement + " | " + r.limitText + " | " + r.measuredText + " | " +
               (r.pass ? "pass" : "**fail**") + " |\n";
    out += "\n" + std::to_string(report.passed()) + " of " + std::to_string(report.rows.size()) +
           " requirements pass.\n";
    return out;
}

std::string qualityJson(const QualityReport& report) {
    // ordered_json keeps keys in the order they are added, so the output order is the order of the
    // statements below.
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const auto& r : report.rows) {
        nlohmann::ordered_json row;
        row["id"] = r.id;
        row["requirement"] = r.requirement;
        row["limit"] = r.limit;
        row["comparison"] = r.atMost ? "at most" : "at least";
        row["unit"] = r.unit;
        // NaN is written as an explicit null, which a default-built JSON value is, so the key is
        // present even when there is no measurement.
        row["measured"] =
            std::isnan(r.measured) ? nlohmann::ordered_json() : nlohmann::ordered_json(r.measured);
        row["pass"] = r.pass;
        row["basis"] = r.basis;
        rows.push_back(row);
    }
    nlohmann::ordered_json out;
    out["conditions"] = report.conditionsLine();
    out["seed"] = report.conditions.seed;
    out["profile"] = report.memory.profile;
    nlohmann::ordered_json settings = nlohmann::ordered_json::array();
    for (const auto& s : report.conditions.settings) settings.push_back(s.text());
    out["settings"] = settings;
    out["rows"] = rows;
    out["passed"] = report.passed();
    out["total"] = report.rows.size();
    // Indented by two spaces and without a final newline, which the caller adds.
    return out.dump(2);
}

}  // namespace wren::tools
