// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "ReplaySession.h"

#include <fstream>

#include "CaptureSettings.h"
#include "SummaryJson.h"

namespace wren::tools {

// The settings the run starts from, in rising precedence: the built-in
// defaults (with the calibration the capture's layout implies), the
// capture's own settings, a --config file (which replaces the capture's
// settings-file part), then --sense-mode and the --profile/--set settings.
bool ReplaySession::chooseSettings(wren::sim::ReplaySettings* settings, std::string* error) const {
    std::string captureFile;
    std::vector<wren::sim::MemorySetting> captureFields;
    // The header's settings come back in two parts: text that can serve as a settings file, and
    // single fields to apply on top of it.
    if (!settingsFromCapture(header.settings, &captureFile, &captureFields, error)) return false;
    const bool fromCapture = !header.settings.empty();
    // A config file replaces only the text part; the capture's single fields are still applied
    // below.
    settings->baseSettings = request.config.exists ? request.config.text : captureFile;
    settings->calibrationFromLayout = !request.config.exists && !fromCapture;
    settings->senseMode = request.senseMode;
    for (const wren::sim::MemorySetting& field : captureFields) {
        // A senseMode recorded in the capture is dropped when the request names one. With
        // --sense-mode 2 and a recorded 1, the 1 is left out and the capture's other fields stay.
        const bool overridden =
            request.senseMode != 0 && std::string(field.field->name) == "senseMode";
        if (!overridden) settings->memorySettings.push_back(field);
    }
    // Appended after the capture's fields because later entries take precedence, so a --set value
    // wins over the same field from the capture.
    settings->memorySettings.insert(settings->memorySettings.end(), request.memorySettings.begin(),
                                    request.memorySettings.end());
    return true;
}

bool ReplaySession::start(const wren::sim::CaptureHeader& h, const ReplayRequest& r,
                          std::string* error) {
    // Both are copied into members first, since chooseSettings reads them from there. The records
    // stream inside the request is still the caller's.
    header = h;
    request = r;
    if (request.summary && header.truthFingers == 0) {
        if (error) *error = "the capture has no ground truth to summarise against";
        return false;
    }
    wren::sim::ReplaySettings settings;
    if (!chooseSettings(&settings, error)) return false;
    // The directory must exist before the runner starts, because the settings path handed to it
    // lies inside.
    if (!scratch.create(error)) return false;
    settings.settingsPath = scratch.file("wrenconfig.ini");
    if (!runner.start(header, settings, error)) return false;
    if (request.records)
        writer = std::make_unique<OutputRecordWriter>(*request.records, request.format);
    if (request.summary)
        summary = std::make_unique<wren::sim::AccuracySummary>(header, request.summaryOptions);
    if (!request.plotPath.empty()) {
        const auto& o = request.summaryOptions;
        // A 223 x 126 mm screen gives about 1.77; unless both sizes are above zero the plot is
        // square.
        const double aspect =
            o.screenWidthMm > 0 && o.screenHeightMm > 0 ? o.screenWidthMm / o.screenHeightMm : 1.0;
        plot = std::make_unique<SvgPlot>(header, aspect);
    }
    return true;
}

// The library steps once per frame and each requested output gets that same result. count goes up
// last, so the first record is number 0.
void ReplaySession::frame(const wren::sim::CaptureFrame& f) {
    const dspOutData out = runner.step(f);
    if (writer) writer->write(count, f.timestampUs, out);
    if (summary) summary->add(f.truth, out);
    if (plot) plot->add(f.timestampUs, f.truth, out);
    ++count;
}

bool ReplaySession::finish(std::ostream& summaryOut, std::string* error) {
    if (summary) {
        const wren::sim::SummaryFigures figures = summary->figures();
        if (request.summaryAsJson)
            summaryOut << summaryJson(figures, header, runner.senseMode(), request.summaryOptions,
                                      &runner.calibration());
        else
            summaryOut << wren::sim::AccuracySummary::format(
                figures, header, runner.senseMode(), request.summaryOptions, &runner.calibration());
    }
    if (plot) {
        std::ofstream file(request.plotPath, std::ios::binary | std::ios::trunc);
        if (file) plot->write(file);
        // Closing before the test also catches an error in writing out the last buffered bytes. A
        // file that never opened fails the same test.
        file.close();
        if (!file) {
            if (error) *error = "cannot write plot " + request.plotPath;
            return false;
        }
    }
    return true;
}

}  // namespace wren::tools
