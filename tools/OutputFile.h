// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <fstream>
#include <ostream>
#include <string>

namespace wren::tools {

// Where a command writes: a file, or standard output for "-".
class OutputFile {
  public:
    // False with a message when the file cannot be created.
    bool open(const std::string& path, std::string* error);
    std::ostream& stream();
    // Flushes and closes; false with a message when anything failed to be written.
    bool close(std::string* error);

  private:
    std::ofstream file;
    std::string name;
    bool toStdout = true;
};

}  // namespace wren::tools
