// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

// The configuration record that crosses the library boundary (DspLib::setConfig
// and DspLib::getConfig). Each field carries the setting of the same name; the
// ten byte fields pass only -128..127.
struct dspConfig {
    signed char EventEnable = 0;
    signed char MaxSize = 0;
    signed char Split0 = 0;
    signed char Split1 = 0;
    signed char Sensitivity = 0;
    signed char Threshold = 0;
    signed char edgeStretchLeft = 0;
    signed char edgeStretchTop = 0;
    signed char edgeStretchRight = 0;
    signed char edgeStretchBottom = 0;
    float Calib_Ref_TL_SA = 0.0f;
    float Calib_Ref_TL_SB = 0.0f;
    float Calib_Ref_TR_SA = 0.0f;
    float Calib_Ref_TR_SB = 0.0f;
    float Calib_Ref_BL_SA = 0.0f;
    float Calib_Ref_BL_SB = 0.0f;
};
