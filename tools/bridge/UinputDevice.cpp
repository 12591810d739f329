// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "UinputDevice.h"

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "DeviceIdentity.h"
#include "TouchEventMapper.h"

namespace wren::tools {

namespace {

// Describes a two-slot touch screen with libevdev, has the kernel create it through uinput and
// feeds it events. The description is built in one place, which serves both the real device and
// the recordings, and takes its axis ranges from TouchEventMapper so that they match the values
// sent. A created device holds two pointers, the description and the uinput handle: create() sets
// both or neither, and destroy() clears both. A null handle means that no device exists, which
// write() reports as an error and the path getters answer with an empty string.
void enableAxis(libevdev* dev, unsigned int code, int minimum, int maximum, int resolution = 0) {
    input_absinfo info{};
    info.minimum = minimum;
    info.maximum = maximum;
    info.resolution = resolution;
    libevdev_enable_event_code(dev, EV_ABS, code, &info);
}

// Takes a positive errno, while libevdev returns it negated, so callers flip the sign. The first
// two groups get advice because the user can fix them: a missing device node and missing rights.
std::string createError(int errorNumber) {
    switch (errorNumber) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return "cannot create the touch device: /dev/uinput does not exist (load the kernel "
                   "module with 'modprobe uinput', or use --dry-run)";
        case EACCES:
        case EPERM:
            return "cannot create the touch device: no permission to open /dev/uinput (run as "
                   "root, or install the udev rule from packaging/ and add the user to its group)";
        default:
            return std::string("cannot create the touch device: ") + std::strerror(errorNumber);
    }
}

}  // namespace

UinputDevice::~UinputDevice() {
    destroy();
}

int UinputDevice::resolution(double sizeMm) {
    // Written as a negated comparison so that NaN, for which every comparison is false, also ends
    // here.
    if (!(sizeMm > 0.0) || sizeMm > kMaxScreenMm) {
        return 0;
    }
    // A side of 344 mm gives 32767 / 344 = 95.25, so 95 units per mm; 194 mm gives 168.9, so 169.
    // At kMaxScreenMm the result is 1, so no accepted size rounds down to 0, which would read as
    // unknown.
    return static_cast<int>(std::lround(TouchEventMapper::kAxisMax / sizeMm));
}

libevdev* UinputDevice::describe(const DeviceOptions& options) {
    libevdev* dev = libevdev_new();
    if (dev == nullptr) {
        return nullptr;
    }
    libevdev_set_name(dev, options.name.c_str());
    libevdev_set_id_bustype(dev, DeviceIdentity::kBusType);
    libevdev_set_id_vendor(dev, DeviceIdentity::kVendor);
    libevdev_set_id_product(dev, DeviceIdentity::kProduct);
    libevdev_set_id_version(dev, DeviceIdentity::kVersion);
    // Marks a touch as landing where the finger is on the screen; without it readers may take the
    // device for a touchpad.
    libevdev_enable_property(dev, INPUT_PROP_DIRECT);
    libevdev_enable_event_type(dev, EV_KEY);
    // The kernel drops events whose code the device has not declared, so each key and axis that
    // TouchEventMapper emits must be enabled here.
    libevdev_enable_event_code(dev, EV_KEY, BTN_TOUCH, nullptr);
    libevdev_enable_event_code(dev, EV_KEY, BTN_TOOL_FINGER, nullptr);
    libevdev_enable_event_code(dev, EV_KEY, BTN_TOOL_DOUBLETAP, nullptr);
    libevdev_enable_event_type(dev, EV_ABS);
    const int xResolution = resolution(options.widthMm);
    const int yResolution = resolution(options.heightMm);
    // Same range and resolution as the multi-touch axes below, because the mapper copies a
    // contact's position to ABS_X and ABS_Y unscaled.
    enableAxis(dev, ABS_X, 0, TouchEventMapper::kAxisMax, xResolution);
    enableAxis(dev, ABS_Y, 0, TouchEventMapper::kAxisMax, yResolution);
    // The maximum is the highest slot number, not the count: two slots give 0..1.
    enableAxis(dev, ABS_MT_SLOT, 0, TouchEventMapper::kSlots - 1);
    enableAxis(dev, ABS_MT_TRACKING_ID, 0, TouchEventMapper::kTrackingIdMax);
    enableAxis(dev, ABS_MT_POSITION_X, 0, TouchEventMapper::kAxisMax, xResolution);
    enableAxis(dev, ABS_MT_POSITION_Y, 0, TouchEventMapper::kAxisMax, yResolution);
    return dev;
}

bool UinputDevice::create(const DeviceOptions& options, std::string* error) {
    // Makes a repeated create() replace the old device instead of leaking it.
    destroy();
    description = describe(options);
    if (description == nullptr) {
        if (error != nullptr) {
            *error = "cannot create the touch device: out of memory";
        }
        return false;
    }
    // In managed mode libevdev opens /dev/uinput itself and closes it again when the device is
    // destroyed. The result is 0 or a negative errno.
    const int result =
        libevdev_uinput_create_from_device(description, LIBEVDEV_UINPUT_OPEN_MANAGED, &device);
    if (result != 0) {
        // Back to the state before the call, so that write() and destroy() do not touch a device
        // that was never made.
        device = nullptr;
        libevdev_free(description);
        description = nullptr;
        if (error != nullptr) {
            *error = createError(-result);
        }
        return false;
    }
    return true;
}

bool UinputDevice::write(const TouchEvent* events, int count, std::int64_t /*timeUs*/,
                         std::string* error) {
    if (device == nullptr) {
        if (error != nullptr) {
            *error = "the touch device does not exist";
        }
        return false;
    }
    // Stops at the first event that fails; those before it have already been written. The mapper
    // puts SYN_REPORT last, so readers take the batch as one frame.
    for (int i = 0; i < count; ++i) {
        const int result =
            libevdev_uinput_write_event(device, events[i].type, events[i].code, events[i].value);
        if (result != 0) {
            if (error != nullptr) {
                *error = std::string("cannot write to the touch device: ") + std::strerror(-result);
            }
            return false;
        }
    }
    return true;
}

void UinputDevice::destroy() {
    // Resetting each pointer after freeing it is what makes a second call, such as the
    // destructor's after an explicit destroy(), do nothing.
    if (device != nullptr) {
        libevdev_uinput_destroy(device);
        device = nullptr;
    }
    if (description != nullptr) {
        libevdev_free(description);
        description = nullptr;
    }
}

std::string UinputDevice::devnode() const {
    // libevdev may return null even for an existing device if it cannot find the node, and
    // building a std::string from null is undefined.
    const char* node = device != nullptr ? libevdev_uinput_get_devnode(device) : nullptr;
    return node != nullptr ? node : "";
}

std::string UinputDevice::syspath() const {
    const char* path = device != nullptr ? libevdev_uinput_get_syspath(device) : nullptr;
    return path != nullptr ? path : "";
}

}  // namespace wren::tools
