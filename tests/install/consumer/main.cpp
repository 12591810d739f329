// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// A host program built against the installed library: one frame in, one
// record out, and the exported settings store reachable.
#include <cstdio>

#include "DspLib.h"
#include "Memory.h"

int main() {
    DspLib* lib = DspLib::getInstance();
    unsigned char frame[64] = {};
    const dspOutData out = lib->process(frame, sizeof frame);
    if (out.touchCount != 0 || Memory::getInstance()->MaxSize != 64) return 1;
    std::printf("consumer ok\n");
    return 0;
}
