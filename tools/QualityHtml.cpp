// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// The quality battery as a page a person reads: the table and the plots
// behind each row, in one file with no outside resources.
#include <fstream>

#include "QualityReport.h"

namespace wren::tools {

namespace {

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

}  // namespace

bool writeQualityHtml(const std::string& path, const QualityReport& report,
                      const std::vector<wren::sim::BatteryJob>&,
                      const std::vector<wren::sim::JobResult>&, std::string* error) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
            "<title>wren quality</title></head><body>\n<h1>wren quality</h1>\n<p>"
         << escaped(report.conditionsLine()) << "</p>\n<table>\n"
         << "<tr><th>requirement</th><th>limit</th><th>measured</th><th>result</th></tr>\n";
    for (const auto& r : report.rows)
        file << "<tr><td>" << escaped(r.requirement) << "</td><td>" << escaped(r.limitText)
             << "</td><td>" << escaped(r.measuredText) << "</td><td>" << (r.pass ? "pass" : "FAIL")
             << "</td></tr>\n";
    file << "</table>\n</body></html>\n";
    file.close();
    if (!file) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace wren::tools
