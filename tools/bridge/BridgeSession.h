// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FrameSource.h"
#include "MemoryFields.h"
#include "ScenarioCapture.h"
#include "SettingsScope.h"

class DspLib;

namespace wren::tools {

// What `wren uinput` and `wren calibrate` share before their first frame:
// the settings file, the library, the sense mode, and a frame source whose
// frames the library will accept. Each open...() prints its own message
// ("wren <command>: ...") and returns an exit code, 0 when all is ready.
// One session per process (the library is a process-wide singleton).
class BridgeSession {
  public:
    explicit BridgeSession(std::string command) : command(std::move(command)) {}

    // A live input of frameSize bytes per frame. The settings are the named
    // file, else the deployed lookup. senseMode 0 keeps the store's default.
    // 2 when the settings file is unusable, frameSize is 0 (not given) or
    // does not fit the settings, or the settings split frames so that the
    // library would ignore them all; 1 when the input cannot be opened. A
    // stop request (SIGINT, SIGTERM) while the input opens gives 0 with
    // *source left null.
    int openLive(const std::string& path, int frameSize, const std::string& config, int senseMode,
                 std::unique_ptr<FrameSource>* source);

    // A built-in scenario made for the library's frame layout. The settings
    // are the named file, else a temporary one. frameSize 0 takes the
    // library's; senseMode 0 takes the scenario's.
    // Paced frames come at the scenario's own speed, for a real device;
    // unpaced ones as fast as they are asked for.
    // adjust, when given, changes the scenario first (see ScenarioCapture).
    int openScenario(const std::string& name, int frameSize, const std::string& config,
                     int senseMode, bool paced, std::unique_ptr<FrameSource>* source,
                     const ScenarioCapture::Adjust& adjust = nullptr);

    // Named settings that each open...() applies last, after the sense mode.
    void setMemorySettings(std::vector<sim::MemorySetting> settings) {
        memorySettings = std::move(settings);
    }

    // The frames of a capture file, at its timestamps (paced: when they are
    // due; else as fast as asked for, the clock still following them). The
    // library starts from the capture's settings, or the named file's, with
    // the capture's frame layout either way; senseMode 0 takes the
    // capture's. 1 when the capture cannot be read, 2 as openLive.
    int openCapture(const std::string& path, int frameSize, const std::string& config,
                    int senseMode, bool paced, std::unique_ptr<FrameSource>* source);

    // How openLive() reads its input; set before it.
    void setReaderOptions(const FrameReader::Options& options) { readerOptions = options; }

    // Valid after a successful open...().
    DspLib& library() { return *lib; }
    std::string settingsPath() const { return settings.filePath(); }
    // True when the settings file is a temporary one, removed at the end.
    bool temporarySettings() const { return settings.kind() == SettingsScope::Kind::Temporary; }
    // Writes the store's settings to settingsPath(); until then the library
    // works on a private copy. False with a message.
    bool commitSettings(std::string* error) { return settings.commit(error); }

    // Bytes for a buffer that holds an input frame and whatever the library
    // may touch while processing it.
    static int bufferBytes(int inputFrameBytes);

  private:
    // extraSettings are added to the settings file the library reads (a
    // later line wins over an earlier one of the same key).
    int startLibrary(const std::string& config, SettingsScope::Kind fallback, int senseMode,
                     const std::string& extraSettings = "");
    int checkFrameSize(int frameSize) const;
    int checkSplit() const;
    int fail(int code, const std::string& message) const;

    std::string command;
    FrameReader::Options readerOptions;
    SettingsScope settings;
    DspLib* lib = nullptr;
    std::vector<sim::MemorySetting> memorySettings;
};

}  // namespace wren::tools
