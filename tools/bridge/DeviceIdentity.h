// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

namespace wren::tools {

// The identity of the virtual touchscreen the bridge creates, whatever its
// name: bus BUS_VIRTUAL (0x06), vendor 0x7772 (the ASCII letters "wr") and
// product 0x0001, version 1. No registry assigns ids on the virtual bus;
// these were chosen for wren. The kernel shows them under
// /sys/class/input/inputN/id/ as four lower-case hex digits each, and in the
// modalias "input:b0006v7772p0001e0001-...", so a udev rule can match the
// device by them (packaging/70-wren.rules does):
//
//   SUBSYSTEM=="input", KERNEL=="event*", ATTRS{id/bustype}=="0006",
//     ATTRS{id/vendor}=="7772", ATTRS{id/product}=="0001", ENV{ID_INPUT_TOUCHSCREEN}="1"
//
// (one line in the rules file).
//
// DeviceIdentity.cmake reads the numbers below into CMake variables, so that
// a rule generated at build time takes them from here: keep each on its own
// line in this form.
struct DeviceIdentity {
    static constexpr unsigned int kBusType = 0x0006;  // BUS_VIRTUAL
    static constexpr unsigned int kVendor = 0x7772;
    static constexpr unsigned int kProduct = 0x0001;
    static constexpr unsigned int kVersion = 0x0001;
};

}  // namespace wren::tools
