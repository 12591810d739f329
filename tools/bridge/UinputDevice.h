// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <string>

#include "EventSink.h"

struct libevdev;
struct libevdev_uinput;

namespace wren::tools {

// What the bridge's device is called and how large its screen is.
struct DeviceOptions {
    static constexpr const char* kDefaultName = "wren touchscreen";

    std::string name = kDefaultName;
    // The visible screen in millimetres; 0 when unknown. Gives the axes'
    // resolution, from which readers such as libinput know the size.
    double widthMm = 0.0;
    double heightMm = 0.0;
};

// A virtual multi-touch screen created through /dev/uinput with libevdev:
// protocol type B with two slots, INPUT_PROP_DIRECT, ABS_X/ABS_Y and
// ABS_MT_POSITION_X/Y over 0..32767, ABS_MT_TRACKING_ID 0..65535, BTN_TOUCH,
// BTN_TOOL_FINGER and BTN_TOOL_DOUBLETAP, with the ids of DeviceIdentity.
// The x axes' resolution is resolution(widthMm), the y axes'
// resolution(heightMm).
class UinputDevice : public EventSink {
  public:
    // Largest screen side the axes can describe at one unit per millimetre.
    static constexpr double kMaxScreenMm = 32767.0;

    UinputDevice() = default;
    UinputDevice(const UinputDevice&) = delete;
    UinputDevice& operator=(const UinputDevice&) = delete;
    // Destroys the device if it still exists.
    ~UinputDevice() override;

    // A libevdev description of the device above, owned by the caller (free it
    // with libevdev_free); nullptr if libevdev cannot allocate one. Recordings
    // describe the device from it, so they cannot differ from what is created.
    static libevdev* describe(const DeviceOptions& options);

    // Axis units per millimetre for a screen side of sizeMm: the 32767 units
    // of the axis over that length, rounded to the nearest integer; 0 (not
    // known) for sizes of 0 or less, NaN, or above kMaxScreenMm.
    static int resolution(double sizeMm);

    // Creates the device. False with a message in *error that says what to do
    // when /dev/uinput is missing or not writable.
    bool create(const DeviceOptions& options, std::string* error);

    // Writes the events to the device (timeUs unused: the kernel stamps them).
    bool write(const TouchEvent* events, int count, std::int64_t timeUs,
               std::string* error) override;

    // Removes the device; safe to call more than once.
    void destroy();

    // The /dev/input/eventN node of the device, or "" when unknown or not created.
    std::string devnode() const;
    // sysfs path of the device, or "".
    std::string syspath() const;

  private:
    libevdev* description = nullptr;
    libevdev_uinput* device = nullptr;
};

}  // namespace wren::tools
