// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "ReportMT.h"

#include "SaturatingTrunc.h"

namespace {
constexpr int kStatusOffset = 2;
constexpr int kXOffset = 4;
constexpr int kYOffset = 6;
constexpr int kContactIdOffset = 14;

constexpr int kStatusUp = 0;
constexpr int kStatusStep = 2;
constexpr int kStatusDown = 3;
}  // namespace

ReportMT::ReportMT() = default;

int ReportMT::Scale(float coordinate) {
    // A float times 32767 needs at most 24 + 15 significant bits, so the
    // double product is exact and truncation is the only rounding.
    // A host may hand over anything, so the conversion saturates.
    return wren::detail::saturatingTrunc(static_cast<double>(coordinate) * kScale);
}

void ReportMT::SetVal(PointerXY& first, PointerXY& second) {
    update(1, first, contact1Last, contact1Down);
    update(2, second, contact2Last, contact2Down);
}

void ReportMT::update(int contactId, PointerXY const& point, int (&last)[2], bool& down) {
    const bool pressed = point.reportState > 1;
    if (pressed) {
        const int x = Scale(point.x);
        const int y = Scale(point.y);
        if (!down) setMTData(contactId, kStatusStep, x, y);
        setMTData(contactId, kStatusDown, x, y);
        last[0] = x;
        last[1] = y;
        down = true;
    } else if (down) {
        // A lift carries the last reported position: the point handed over
        // with a lift is no longer a finger position.
        setMTData(contactId, kStatusStep, last[0], last[1]);
        setMTData(contactId, kStatusUp, last[0], last[1]);
        down = false;
    }
}

void ReportMT::setMTData(int contactId, int status, int x, int y) {
    put16(kContactIdOffset, contactId);
    record[kStatusOffset] = static_cast<unsigned char>(static_cast<unsigned>(status) & 0xffu);
    put16(kXOffset, x);
    put16(kYOffset, y);
}

void ReportMT::put16(int offset, int value) {
    // Through unsigned, so a negative value keeps its two's complement bits.
    const unsigned bits = static_cast<unsigned>(value);
    record[offset] = static_cast<unsigned char>(bits & 0xffu);
    record[offset + 1] = static_cast<unsigned char>((bits >> 8) & 0xffu);
}
