// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "DspProcess.h"
#include "WrenExport.h"
#include "dspConfig.h"
#include "dspOutData.h"

// The library's entry object. The host gets it with getInstance() and hands it
// every frame with process(); all work happens synchronously on the caller's
// thread, and the host calls it from one thread at a time.
//
// The facade is the head of the processing chain (it derives from the frame
// driver), but privately: a host sees only the operations below, every one
// of which libwren.so exports. The object's size and layout are the chain's
// and change with it, so a host only ever holds the pointer getInstance()
// returns.
//
// Frame buffers: for some frame sizes process() rearranges the buffer in place
// and touches bytes beyond the frame (see requiredBufferSize()). A host should
// call process(frame, length) with the size of its buffer, which refuses a
// buffer that is too short.
class WREN_API DspLib : private DspProcess {
  public:
    static DspLib* instance;

    // The one object, built on the first call: the processing chain, the
    // settings (read from the settings file, or written to it with the
    // defaults when it cannot be read) and the calibration. Never null.
    static DspLib* getInstance();

    // Bytes process() may read and write for frames of frameSize bytes:
    // frameSize + (40 - frameSize) / 2 for 16..39 (at most 39), 64 for 56,
    // frameSize otherwise (0 for a negative size).
    static int requiredBufferSize(int frameSize);

    // Processes one frame of GetFrameSize() bytes, rearranging the buffer in
    // place, and returns the output record. A frame that yields no output (a
    // rejected size or split) returns the previous record again; so does a
    // null frame, which touches nothing. The buffer must hold
    // requiredBufferSize(GetFrameSize()) bytes.
    dspOutData process(unsigned char* frame);
    // As process(frame), but refuses (returning the previous record and
    // touching nothing) a buffer of fewer than requiredBufferSize() bytes.
    dspOutData process(unsigned char* frame, int length);

    // Stores the settings, rewrites the settings file, recomputes the
    // calibration and takes the frame size from config.MaxSize. The other
    // settings reach the stages at the next slow poll. Whether the file was
    // written: Memory::getLastWriteError() right after the call.
    void setConfig(dspConfig config);
    // Fills config from the store (the byte fields get the low-order byte of
    // each setting). Does nothing for nullptr.
    void getConfig(dspConfig* config);

    // Stores the output record; called by the output stages during process().
    // A host has no reason to call it: the next frame's record replaces it.
    void setOutData(int touchCount, float x1, float y1, int state1, float x2, float y2, int state2);

    // Asks for a three-point calibration; taken up at the next slow poll.
    void startCalibrate();
    // out[0] = target being captured (0 top left, 1 top right, 2 bottom left),
    // out[1] = its progress count (captured at 101), out[2] = 1 once all three
    // targets are captured. out[0] and out[1] are left alone while no target
    // counts. out must hold 3 bytes; nullptr does nothing. A run the user
    // cancelled (the centre held) shows as DspCalibrate::WasCancelled().
    void getCalibrateData(unsigned char* out);
    // Ends the run, persists the settings and recomputes the calibration.
    // Whether the settings reached the file: Memory::getLastWriteError().
    void stopCalibrate();

    // Bytes per frame in force: MaxSize as loaded from the settings file,
    // then the MaxSize byte of the latest setConfig().
    int GetFrameSize() const;

  private:
    friend class DspSignalTap;  // reads the chain behind the facade for its copy

    DspLib();
    void reorder(unsigned char* frame) const;

    dspOutData outData{};
    int frameSize = 0;  // bytes per frame in force: MaxSize after loading, then setConfig's
};
