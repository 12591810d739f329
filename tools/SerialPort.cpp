// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "SerialPort.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace wren::tools {

namespace {

// Puts an open tty into raw 8-bit mode and keeps its earlier settings so they can be put back.
// configure() undoes any previous configuration, reads the current termios, edits a copy and
// applies it in one call. Only when that succeeds do fd_ and saved_ change, so a non-negative fd_
// means there is something for restore() to put back. The speed table turns plain numbers into
// termios codes and decides for both isSupportedBaud() and configure() which speeds are accepted.
struct BaudCode {
    int baud;
    speed_t code;
};

constexpr BaudCode kBauds[] = {
    {1200, B1200},       {2400, B2400},       {4800, B4800},       {9600, B9600},
    {19200, B19200},     {38400, B38400},     {57600, B57600},     {115200, B115200},
    {230400, B230400},   {460800, B460800},   {500000, B500000},   {576000, B576000},
    {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000},
    {4000000, B4000000},
};

bool baudCode(int baud, speed_t* code) {
    for (const BaudCode& entry : kBauds) {
        if (entry.baud == baud) {
            *code = entry.code;
            return true;
        }
    }
    return false;
}

bool fail(std::string* error, const std::string& message) {
    if (error != nullptr) *error = message;
    return false;
}

}  // namespace

std::string SerialSettings::describe() const {
    // Baud 115200 with parity 'e' and 2 stop bits gives "115200 8E2"; a parity other than 'e' or
    // 'o' shows as N, as configure() treats it.
    std::string text = baud > 0 ? std::to_string(baud) : std::string("current speed");
    text += " 8";
    text += parity == 'e' ? 'E' : parity == 'o' ? 'O' : 'N';
    text += std::to_string(stopBits);
    return text;
}

bool isSupportedBaud(int baud) {
    speed_t code = 0;
    return baudCode(baud, &code);
}

bool SerialPort::configure(int fd, const std::string& path, const SerialSettings& settings,
                           std::string* error) {
    // Must come before tcgetattr(): on a port already configured here, the raw mode would
    // otherwise be saved as the original.
    restore();
    termios mode{};
    if (::tcgetattr(fd, &mode) != 0) {
        return fail(error,
                    "cannot read the serial settings of " + path + ": " + std::strerror(errno));
    }
    const termios before = mode;
    ::cfmakeraw(&mode);
    mode.c_cflag |= CLOCAL | CREAD;
    // CSIZE is a mask of several bits, so it is cleared before CS8 is set; cfmakeraw() leaves
    // CSTOPB and CRTSCTS as the port had them.
    mode.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    mode.c_cflag |= CS8;
    mode.c_iflag &= ~(INPCK | PARMRK | IXON | IXOFF | IXANY);
    if (settings.parity == 'e' || settings.parity == 'o') {
        mode.c_cflag |= PARENB;
        if (settings.parity == 'o') mode.c_cflag |= PARODD;
        // With PARMRK off, a byte with bad parity would be read as zero if IGNPAR did not drop it.
        mode.c_iflag |= INPCK | IGNPAR;
    }
    if (settings.stopBits == 2) mode.c_cflag |= CSTOPB;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    if (settings.baud > 0) {
        speed_t code = 0;
        if (!baudCode(settings.baud, &code)) {
            return fail(error, std::to_string(settings.baud) +
                                   " is not a serial speed this "
                                   "system can set");
        }
        ::cfsetispeed(&mode, code);
        ::cfsetospeed(&mode, code);
    }
    // Set and flushed in one step: bytes that arrived before we listened
    // belong to no frame we can place, and none is read in the old mode.
    if (::tcsetattr(fd, TCSAFLUSH, &mode) != 0) {
        return fail(error, "cannot set " + path + " to raw " + settings.describe() + ": " +
                               std::strerror(errno));
    }
    fd_ = fd;
    saved_ = before;
    return true;
}

void SerialPort::restore() {
    if (fd_ >= 0) {
        ::tcsetattr(fd_, TCSANOW, &saved_);
    }
    // Cleared even if tcsetattr() failed, so the destructor does not touch a descriptor number the
    // caller may have closed since.
    fd_ = -1;
}

}  // namespace wren::tools
