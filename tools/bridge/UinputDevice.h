// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <string>

#include "EventSink.h"

struct libevdev;
struct libevdev_uinput;

namespace wren::tools {

// A virtual multi-touch screen created through /dev/uinput with libevdev:
// protocol type B with two slots, INPUT_PROP_DIRECT, ABS_X/ABS_Y and
// ABS_MT_POSITION_X/Y over 0..32767, ABS_MT_TRACKING_ID 0..65535, BTN_TOUCH,
// BTN_TOOL_FINGER and BTN_TOOL_DOUBLETAP. The axes carry no resolution: the
// bridge does not know the size of the glass.
class UinputDevice : public EventSink {
  public:
    static constexpr const char* kDefaultName = "wren touchscreen";

    UinputDevice() = default;
    UinputDevice(const UinputDevice&) = delete;
    UinputDevice& operator=(const UinputDevice&) = delete;
    // Destroys the device if it still exists.
    ~UinputDevice() override;

    // A libevdev description of the device above, owned by the caller (free it
    // with libevdev_free); nullptr if libevdev cannot allocate one.
    static libevdev* describe(const char* name);

    // Creates the device. False with a message in *error that says what to do
    // when /dev/uinput is missing or not writable.
    bool create(const char* name, std::string* error);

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
