// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <termios.h>

#include <string>

namespace wren::tools {

// How a serial touch frame talks: line speed and character framing. Data
// bits are always 8 (a reading is a byte).
struct SerialSettings {
    int baud = 0;       // bits per second; 0 keeps the port's current speed
    char parity = 'n';  // 'n' none, 'e' even, 'o' odd
    int stopBits = 1;   // 1 or 2

    // "115200 8N1", or "current speed 8N1" when baud is 0.
    std::string describe() const;
};

// True when baud is a speed the kernel's termios interface can set.
bool isSupportedBaud(int baud);

// A tty switched to raw reading for the lifetime of the object: no echo, no
// signal characters, no line editing, no flow control or CR/LF mapping, so
// that every byte the frame sends arrives as it was sent; the receiver reads
// regardless of modem lines (CLOCAL), and bytes with a parity error are
// dropped (frame synchronisation finds the gap). restore() (or the
// destructor) puts back the settings the port had before.
class SerialPort {
  public:
    SerialPort() = default;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;
    ~SerialPort() { restore(); }

    // Configures the open tty fd (which the caller keeps owning, and must
    // keep open until restore()). Blocking reads of it return as soon as one
    // byte is there (VMIN 1, VTIME 0): no timer adds latency. Discards what
    // the port received before. False with a message naming path when fd is
    // not a tty or the settings cannot be applied.
    bool configure(int fd, const std::string& path, const SerialSettings& settings,
                   std::string* error);

    // Puts back the saved settings; does nothing when none are saved. Failure
    // (a port that hung up or was unplugged) is ignored: nothing is left to restore.
    void restore();

    // Forgets the saved settings without restoring them (the port is gone).
    void forget() { fd_ = -1; }

  private:
    int fd_ = -1;
    termios saved_{};
};

}  // namespace wren::tools
