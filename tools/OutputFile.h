// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <ostream>
#include <string>

#include "FdStream.h"

namespace wren::tools {

// Where a command writes: a file, or standard output for "-". A write that
// fails is remembered; a file is cut back to its last commit() then, so what
// stays of it is whole.
class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False with a message when the file cannot be created.
    bool open(const std::string& path, std::string* error);
    std::ostream& stream() { return out; }
    // Writes out what is buffered and marks it whole. False once any write
    // failed (stream() goes bad then too).
    bool commit();
    // Writes out the rest and closes; false with a message when anything
    // failed to be written.
    bool close(std::string* error);
    // The write failed because standard output is a pipe whose reader went
    // away (a pager quit, `head` had enough): a normal end for a command.
    bool closedByReader() const;
    bool failed() const { return buffer.failed() || !out; }
    // "cannot write NAME: reason"
    std::string failure() const;

  private:
    FdOutput buffer;
    std::ostream out{&buffer};
    std::string name = "standard output";
};

}  // namespace wren::tools
