// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

// Marks the classes that libwren.so exports; everything else stays hidden.
#if defined(WREN_BUILDING_LIBRARY)
#define WREN_API __attribute__((visibility("default")))
#else
#define WREN_API
#endif
