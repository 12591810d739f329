// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "DspCalibrateArea.h"
#include "Matrix3x3.h"
#include "PointerAB.h"
#include "PointerXY.h"
#include "WrenExport.h"

// The calibration engine: owns the affine transform from sensor coordinates
// (a, b; normalised line positions, 0..1) to screen coordinates (x from the
// left, y from the top, 0..1), and the interactive three-point capture that
// produces it.
//
// The transform is built from three reference pairs in the settings store:
// the sensor positions Calib_Ref_{TL,TR,BL}_{SA,SB} and the screen positions
// Calib_Ref_{TL,TR,BL}_{SX,SY}. A capture replaces the sensor positions of
// top left, top right and bottom left, in that order, each with the mean of
// 101 stable samples collected in one quadrant of the sensor square.
//
// Host handshake through the store: calibRequest and calibStop are taken up
// by PollSlow(); calibCountTL/TR/BL report progress; calibDone is raised
// after the third target.
//
// One process-wide instance, reached through getInstance(); everything runs
// on the caller's thread. A host may call getInstance(), IsPress(),
// IsCalibrated(), GetOrient(), WasCancelled() and PostRead(); the other
// operations serve the chain and are not exported by libwren.so.
class WREN_API DspCalibrate {
  public:
    // Stable samples that make a target (more than 100).
    static constexpr int TARGETSAMPLES = 101;
    // Stable samples in the centre square that cancel a capture.
    static constexpr int CANCELSAMPLES = 101;

    static DspCalibrate* instance;
    // The engine, created on first use and never destroyed. Never null.
    static DspCalibrate* getInstance();

    // Idle (state 0) with identity matrices. Does not read the settings store;
    // Calibrate() does.
    DspCalibrate();

    // Capture state: 0 idle and uncalibrated (identity), 1 idle and calibrated,
    // 2..4 capturing the top-left, top-right, bottom-left target.
    void SetSM(int state);
    int GetSM() const;
    bool IsIdle() const;
    // True while a capture runs (states 2..4): from the first frame after the
    // slow poll that took up startCalibrate() until the run ends.
    bool IsPress() const;
    // True when the matrix in force is not the identity (state 1).
    bool IsCalibrated() const;
    // Which way the screen's left edge runs over the sensor, from Orient():
    // 1 along A with A growing downwards, 2 along A upwards, 3 along B
    // downwards, 4 along B upwards; 0 before the first Orient().
    int GetOrient() const;
    // True when the latest capture was cancelled, by the user holding the
    // centre of the screen (101 stable samples there) or by a stop request
    // that arrived while it ran; the matrix from before the capture is back
    // in force and the store's references are unchanged. False again once
    // the next capture starts. A run that stopCalibrate() ends, or that
    // captures its three targets, is not cancelled.
    bool WasCancelled() const;

    // Hands one pointer of the calibration capture to Update().
    void push(PointerAB const& p);
    // One step of the capture on pointer p: state 2 marks a stable touch whose
    // position may be sampled; any other state only refreshes the counts.
    // Ignored while idle, except that a pending start request starts a capture.
    void Update(PointerAB const& p);
    // Turns the host's calibRequest (honoured only while idle) and calibStop
    // (honoured only while capturing) into start and stop requests, clearing
    // both flags in the store.
    void PollSlow();
    // Rebuilds the active matrix from the store's reference points, runs
    // Orient() and leaves the engine idle (state 0 for an identity result, else
    // 1), ending any capture. Degenerate references (three points on a line)
    // give a guarded, possibly zero, matrix rather than a failure.
    void Calibrate();
    // Derives the orientation code from the active matrix and sets the three
    // progress counts in the store to 0.
    void Orient();
    // Calibrate(), with the state set from whether the result is the identity.
    void PostRead();
    // out = in with x, y replaced by the active matrix applied to (in.a, in.b);
    // state and reportState take in.state.
    void Map(PointerAB const& in, PointerXY& out) const;

  private:
    void StartCapture();
    void CancelCapture();
    void ResetAreas();
    void Collect(PointerAB const& p);
    int BestQuadrant(int& bestCount) const;
    void Dispatch(int bestIndex, int bestCount);
    bool TakeTarget(int bestIndex, int bestCount, float& sa, float& sb);
    void ClearQuadrants();
    void CaptureTopLeft(int bestIndex, int bestCount);
    void CaptureTopRight(int bestIndex, int bestCount);
    void CaptureBottomLeft(int bestIndex, int bestCount);
    void SetIdleState();

    // Quadrants of the sensor square: bit 1 of the index selects the upper
    // half of A, bit 0 the upper half of B, so index ^ 3 is the diagonally
    // opposite quadrant.
    DspCalibrateArea quadrants[4];
    DspCalibrateArea centre;  // 0.4 < a, b < 0.6: the cancel gesture
    int state = 0;
    bool startRequest = false;
    bool stopRequest = false;
    Matrix3x3 screenReference;         // parameter (u, v, 1) -> screen
    Matrix3x3 sensorReference;         // parameter (u, v, 1) -> sensor
    Matrix3x3 inverseSensorReference;  // sensor -> parameter
    Matrix3x3 product;                 // sensor -> screen, as last computed
    Matrix3x3 inverseActive;           // screen -> sensor, for Orient()
    Matrix3x3 active;                  // sensor -> screen, applied by Map()
    Matrix3x3 backup;                  // active as it was when the capture started
    int orientation = 0;
    float probeTopLeft[3] = {0.0f, 0.0f, 0.0f};     // sensor image of screen (0, 0)
    float probeBottomLeft[3] = {0.0f, 0.0f, 0.0f};  // sensor image of screen (0, 1)
    bool cancelled = false;                         // the latest capture ended in CancelCapture()
};
