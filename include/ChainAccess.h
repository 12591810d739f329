// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "DspLib.h"
#include "DspProcess.h"

// The frame driver and splitter behind the facade, for tests and benchmarks.
// DspLib derives from them privately, so that a host sees only the facade's
// own operations; code that inspects the chain reaches them with the one cast
// the language allows to an inaccessible base (a C-style cast, with
// static_cast's meaning).
inline DspProcess& chainOf(DspLib* lib) {
    return *(DspProcess*)lib;  // NOLINT(google-readability-casting)
}
