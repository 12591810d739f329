// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "PointerXY.h"
#include "WrenExport.h"

// Turns the two finger points of a frame (normalised screen coordinates, as
// DspLib::process reports them) into touch-down, move and lift events of two
// contacts, written into one fixed-layout 30-byte contact record.
//
// Record layout (offsets in bytes, multi-byte fields little-endian):
//   0  u8   1            1  u8   1            2  u8   status (3 down, 2 step, 0 up)
//   3  u8   0            4  u16  x            6  u16  y
//   8  u16  400         10  u16  20          12  u16  20
//  14  u16  contactId   16  u8   0           17  u8   0
//  18..29   six u16 fields, all 0
// x and y hold the low 16 bits of the scaled position: 0..32767 on the
// screen, two's complement for a position left of or above it.
//
// Each event overwrites the record, so after SetVal() it holds the frame's
// last event; there is no hook between the events of one frame. A host that
// must forward every event (a touch-down is status 2 then 3, a lift 2 then 0)
// derives them from the transition it sees in the final record.
class WREN_API ReportMT {
  public:
    static constexpr int kRecordSize = 30;
    static constexpr int kScale = 32767;  // screen coordinate 1.0 in contact units

    ReportMT();

    // One frame: first drives contact 1, second contact 2. A point is down
    // when its reportState is above 1 (a press). Down from up writes status 2
    // then 3 at the new position; down while down writes 3; up from down
    // writes 2 then 0 at the contact's last reported position. From the
    // output record a host passes (x1, y1) with state1 as reportState in
    // first, and (x2, y2) with state2 in second.
    void SetVal(PointerXY& first, PointerXY& second);

    // The 30-byte contact record; valid for the object's lifetime.
    const unsigned char* GetVal() const { return record; }

    // Writes one event: contactId and the coordinates into their 16-bit
    // fields, status into its byte, each truncated to its width. The fixed
    // fields are left alone.
    void setMTData(int contactId, int status, int x, int y);

  private:
    // Screen coordinate to contact units: coordinate x 32767 (exact in
    // double), truncated toward zero. Beyond the int range it saturates and
    // NaN gives 0, so no input is undefined behaviour.
    static int Scale(float coordinate);

    // One contact's state machine; last holds (x, y) in contact units.
    void update(int contactId, PointerXY const& point, int (&last)[2], bool& down);
    void put16(int offset, int value);

    // Fixed fields at their values: 400 at 8, 20 at 10 and 12, contactId 1 at 14.
    unsigned char record[kRecordSize] = {1, 1, 0, 0, 0, 0, 0, 0, 0x90, 0x01, 20, 0, 20, 0, 1,
                                         0, 0, 0, 0, 0, 0, 0, 0, 0,    0,    0,  0, 0,  0, 0};
    int contact1Last[2] = {0, 0};  // contact 1's last reported x, y (contact units)
    int contact2Last[2] = {0, 0};
    bool contact1Down = false;
    bool contact2Down = false;
};
