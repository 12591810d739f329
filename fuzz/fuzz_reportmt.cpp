// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// ReportMT::SetVal with any floats and states: the record must always be
// written without undefined behaviour, whatever the coordinates (NaN,
// infinities, far off the screen).
#include <cstdint>
#include <cstdlib>

#include "FuzzInput.h"
#include "ReportMT.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    ReportMT report;
    while (!in.empty()) {
        PointerXY first;
        PointerXY second;
        first.x = in.take<float>();
        first.y = in.take<float>();
        first.state = in.take<std::int8_t>();
        first.reportState = in.take<std::int8_t>();
        second.x = in.take<float>();
        second.y = in.take<float>();
        second.state = in.take<std::int8_t>();
        second.reportState = in.take<std::int8_t>();
        report.SetVal(first, second);
        const unsigned char* record = report.GetVal();
        if (record == nullptr) std::abort();
        volatile unsigned char sink = 0;
        for (int i = 0; i < ReportMT::kRecordSize; ++i) sink ^= record[i];
    }
    return 0;
}
