// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "AccuracySummary.h"
#include "Capture.h"
#include "MemoryFields.h"
#include "OutputRecordWriter.h"
#include "ReplayRunner.h"
#include "ScratchDir.h"
#include "SettingsFile.h"
#include "SvgPlot.h"

namespace wren::tools {

struct ReplayRequest {
    SettingsFile config;  // settings to start from when it exists, else the built-in defaults
    int senseMode = 0;    // 1 or 2 overrides the capture's
    std::ostream* records = nullptr;  // per-frame output records, or none
    OutputRecordWriter::Format format = OutputRecordWriter::Format::Csv;
    bool summary = false;
    bool summaryAsJson = false;  // one JSON object instead of the table
    wren::sim::SummaryOptions summaryOptions;
    std::string plotPath;                                  // SVG file, or "" for none
    std::vector<wren::sim::MemorySetting> memorySettings;  // --profile and --set, applied last
};

// One run of the library over a capture, shared by replay and demo: the
// settings live in a private temporary directory (a --config file is copied
// there, never written), and the output goes to the records, the summary
// and the plot as requested.
class ReplaySession {
  public:
    // False with a message when the settings cannot be prepared or the
    // summary is asked for a capture without ground truth.
    bool start(const wren::sim::CaptureHeader& header, const ReplayRequest& request,
               std::string* error);
    void frame(const wren::sim::CaptureFrame& frame);
    // Writes the summary to summaryOut and the plot file. False with a message
    // when the plot cannot be written.
    bool finish(std::ostream& summaryOut, std::string* error);

    int frames() const { return count; }

  private:
    bool chooseSettings(wren::sim::ReplaySettings* settings, std::string* error) const;

    wren::sim::CaptureHeader header;
    ReplayRequest request;
    wren::sim::ScratchDir scratch;
    wren::sim::ReplayRunner runner;
    std::unique_ptr<OutputRecordWriter> writer;
    std::unique_ptr<wren::sim::AccuracySummary> summary;
    std::unique_ptr<SvgPlot> plot;
    int count = 0;
};

}  // namespace wren::tools
