// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "SummaryJson.h"

#include <nlohmann/json.hpp>

namespace wren::tools {

namespace {

// Turns the figures of a run into one JSON object on a single line. Each distribution goes through
// one helper, so they share the keys count, mean, p95 and max. Layout, millimetre figures and
// calibration are optional: their keys are absent, not null or zero, when there is nothing to
// report, and a script has to test for them.
nlohmann::json spread(const wren::sim::Spread& s) {
    return {{"count", s.count}, {"mean", s.mean}, {"p95", s.p95}, {"max", s.max}};
}

}  // namespace

std::string summaryJson(const wren::sim::SummaryFigures& f, const wren::sim::CaptureHeader& h,
                        int senseMode, const wren::sim::SummaryOptions& options,
                        const wren::sim::CalibrationOutcome* calibration) {
    nlohmann::json j;
    j["source"] = h.source;
    j["frames"] = f.frames;
    j["rate_hz"] = h.rateHz;
    j["sense_mode"] = senseMode;
    if (h.hasLayout) j["layout"] = h.layout.describe();
    j["position_error"] = spread(f.error);
    j["held_error"] = spread(f.heldError);
    j["held_jitter"] = {{"frames", f.heldFrames}, {"rms", f.jitterRms}, {"max", f.jitterMax}};
    // Both sides must be positive; with only one given, all the millimetre keys are left out.
    if (options.screenWidthMm > 0.0 && options.screenHeightMm > 0.0) {
        j["screen_mm"] = {options.screenWidthMm, options.screenHeightMm};
        j["position_error_mm"] = spread(f.errorMm);
        j["held_error_mm"] = spread(f.heldErrorMm);
        j["held_jitter_mm"] = {{"rms", f.jitterRmsMm}, {"max", f.jitterMaxMm}};
    }
    j["touches"] = f.touches;
    j["missed"] = f.missed;
    j["never_pressed"] = f.neverPressed;
    j["contact_to_press_frames"] = spread(f.pressFrames);
    j["lift_to_release_frames"] = spread(f.releaseFrames);
    j["not_released"] = f.notReleased;
    j["false_touches"] = f.falseTouches;
    j["false_frames"] = f.falseFrames;
    j["identity_swaps"] = f.identitySwaps;
    j["two_finger_frames"] = f.twoFingerFrames;
    j["ghost_frames"] = f.ghostFrames;
    // Written whenever a calibration was requested, even if it did not finish; "done" tells the
    // two cases apart.
    if (calibration && calibration->requested) {
        nlohmann::json c;
        c["done"] = calibration->done;
        c["done_frame"] = calibration->doneFrame;
        for (int i = 0; i < 3; ++i) {
            // A list of pairs that each start with a string becomes a JSON object, while a pair of
            // numbers becomes an array.
            nlohmann::json target = {
                {"captured", {calibration->sensorA[i], calibration->sensorB[i]}},
                {"screen", {calibration->screenX[i], calibration->screenY[i]}}};
            if (h.hasLayout) {
                double a = 0.0, b = 0.0;
                // Maps the target's screen position through the layout, to give the sensor
                // position to compare with the captured one.
                h.layout.toSensor(calibration->screenX[i], calibration->screenY[i], &a, &b);
                target["true"] = {a, b};
            }
            // The first push_back turns the still null value into an array.
            c["targets"].push_back(target);
        }
        j["calibration"] = c;
    }
    return j.dump() + "\n";
}

}  // namespace wren::tools
