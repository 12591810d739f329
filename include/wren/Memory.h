// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstddef>
#include <cstdio>

#include "WrenExport.h"

// The library's one settings store: plain public fields that every stage
// reads, persisted in part to a key=value text file.
//
// The file lives at "/etc/wrenconfig.ini" unless setFilePath() names another
// path, or, when no path was set, the environment variable WREN_CONFIG does
// (read with secure_getenv, so a set-uid host cannot be redirected).
//
// Most stages copy what they need in their PollSlow(), so a change made here
// reaches them at the next slow poll (about every two seconds); the splitter
// reads Split0 and Split1 on every frame.
class WREN_API Memory {
  public:
    static constexpr const char* kDefaultFilePath = "/etc/wrenconfig.ini";

    int senseMode = 1;  // merge path: 1 single touch, 2 dual touch (not in the file)
    int EventEnable = 1;
    int MaxSize = 64;  // bytes per frame
    int Split0 = 20;   // samples of the first frame segment (line A, forwards)
    int Split1 = 24;   // samples of the second segment (line B)
    int Sensitivity = 10;
    int Threshold = 10;
    int edgeStretchLeft = 0;
    int edgeStretchTop = 0;
    int edgeStretchRight = 0;
    int edgeStretchBottom = 0;
    // Active-area mode (not in the file): 0 drops points outside the box below,
    // 2 maps the unit square into the box and drops points outside the unit
    // square, any other value does neither. Starts at 0, which with the default
    // box (0,0)-(1,1) only drops points outside the screen.
    int areaMode = 0;
    float areaLeft = 0.0f;
    float areaTop = 0.0f;
    float areaBottom = 1.0f;
    float areaRight = 1.0f;
    int calibCountTL = 0;
    float Calib_Ref_TL_SA = 0.1f;
    float Calib_Ref_TL_SB = 0.1f;
    float Calib_Ref_TL_SX = 0.1f;
    float Calib_Ref_TL_SY = 0.1f;
    int calibCountTR = 0;
    float Calib_Ref_TR_SA = 0.9f;
    float Calib_Ref_TR_SB = 0.1f;
    float Calib_Ref_TR_SX = 0.9f;
    float Calib_Ref_TR_SY = 0.1f;
    int calibCountBL = 0;
    float Calib_Ref_BL_SA = 0.1f;
    float Calib_Ref_BL_SB = 0.9f;
    float Calib_Ref_BL_SX = 0.1f;
    float Calib_Ref_BL_SY = 0.9f;
    int calibRequest = 0;        // set by DspLib::startCalibrate, cleared by the calibration engine
    int calibStop = 0;           // set by DspLib::stopCalibrate, cleared by the calibration engine
    int calibDone = 0;           // raised by the engine after the third target
    float smoothRadius = 0.02f;  // screen units
    float smoothTime = 0.2f;     // seconds; times framesPerPoll gives the window in frames
    int framesPerPoll = 0;       // frames of the last slow-poll period; 0 before the first poll

    static Memory* instance;

    // The one store, created with the defaults above on first use. Never null.
    static Memory* getInstance();

    // Settings file path for every later read and write. nullptr, "" or a path
    // of 4096 characters or more returns to the default lookup (WREN_CONFIG,
    // then kDefaultFilePath).
    static void setFilePath(const char* path);
    // The path in force.
    static const char* getFilePath();

    // Reads the file; if it cannot be opened, writes one with the current values.
    void loadConfig();
    // Replaces the file with the 22 persisted settings. The new content goes to
    // a temporary file beside it that is synced and renamed over the old one,
    // so a crash or a full disk leaves the old file whole. False on any failure,
    // with the old file untouched.
    bool writeFile();
    // 0 when the latest writeFile() succeeded or none has run yet, else the
    // errno value of its failure (EACCES, ENOSPC, ...). setConfig() and
    // stopCalibrate() report nothing themselves; a host that must know
    // whether their settings reached the file asks here right after the call.
    static int getLastWriteError();
    // Reads the file into the store. False when it cannot be opened (store
    // unchanged). Unknown lines are skipped; malformed values read as 0.
    bool readFile();

    // Format and write one "%s=%d\n" or "%s=%f\n" line to an open file; false when it
    // could not be written. writeFile() formats the same lines into one buffer.
    static bool writeInt(FILE* file, const char* key, int value);
    static bool writeFloat(FILE* file, const char* key, float value);
    // Parses the value found key-length-plus-one characters into line. Out of
    // range numbers saturate: ints to INT_MIN/INT_MAX, floats to +-FLT_MAX when
    // they lie within half a float step of it, else to +-infinity.
    static int readInt(const char* line, const char* key);
    static float readFloat(const char* line, const char* key);

  private:
    Memory() = default;
    // The 22 persisted lines into buffer; returns their length, 0 if they do not fit.
    std::size_t formatFile(char* buffer, std::size_t capacity) const;
    bool replaceFile() const;
    void readLine(const char* line);
};
