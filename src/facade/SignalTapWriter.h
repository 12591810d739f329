// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "DspSignalTap.h"
#include "dspOutData.h"

class DspLib;
class DspProcess;

namespace wren::detail {

// The record DspSignalTap::attach() installed, or nullptr. Read once per frame
// by DspLib::process: this test is the whole cost of a detached tap.
extern DspTapFrame* attachedTap;

// Copies the chain's state after a frame into tap; out is the frame's output
// record. chain is lib's own frame driver, which the facade derives from
// privately (hosts do not see it), so lib hands it over itself.
void fillTap(const DspLib& lib, const DspProcess& chain, const dspOutData& out, DspTapFrame& tap);

}  // namespace wren::detail
