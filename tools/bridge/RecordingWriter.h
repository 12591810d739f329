// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdio>
#include <string>

#include "EventSink.h"

struct libevdev;

namespace wren::tools {

// A recording of a device: a description of the device, then its events, in
// a format that the input stack's own tools read (see EvemuWriter and
// LibinputRecordWriter).
class RecordingWriter : public EventSink {
  public:
    // Writes the description of device (as UinputDevice::describe gives it);
    // call once, before write(). node is the device's event node, or "" when
    // there is none (a dry run).
    virtual bool writeHeader(const libevdev* device, const std::string& node,
                             std::string* error) = 0;

    // The last write failed because the output is a pipe whose reader went
    // away (`head` had enough): a normal end for a dry run.
    bool closedByReader() const;

  protected:
    // True while out has no write error; else false with "cannot write the
    // recording: <reason>" in *error.
    bool check(std::FILE* out, std::string* error);

  private:
    int writeErrno = 0;
};

}  // namespace wren::tools
