// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <string>

namespace wren::sim {

// A private temporary directory, removed with its files when the object goes.
// Commands that only simulate or replay keep the library's settings file
// here, so that they never write system files.
class ScratchDir {
  public:
    ScratchDir() = default;
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ~ScratchDir();

    // Creates the directory under $TMPDIR (or /tmp). False with a message on failure.
    bool create(std::string* error);
    // path()/name
    std::string file(const std::string& name) const;
    // The directory; "" before create().
    const std::string& path() const { return dir; }

  private:
    std::string dir;
};

}  // namespace wren::sim
