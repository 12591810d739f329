// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "MemoryOptions.h"

#include <CLI/CLI.hpp>

#include "NumberText.h"

namespace wren::tools {

namespace {

// Offers library settings on the command line as a profile and repeatable NAME=VALUE pairs, and
// writes the help that lists them. Parsing only stores the texts; resolve passes them on to be
// turned into settings, so it belongs after parsing. The help is built from the tables of fields
// and profiles, so an entry added there shows up without a change here.
std::string number(double value) {
    std::string text;
    wren::sim::appendNumber(text, value);
    return text;
}

}  // namespace

void MemoryOptions::addTo(CLI::App& sub, const char* effect) {
    const std::string what = effect ? effect : "applied to the library after its settings file";
    std::string profiles;
    for (const wren::sim::MemoryProfile& p : wren::sim::memoryProfiles())
        profiles += (profiles.empty() ? "" : ", ") + std::string(p.name);
    sub.add_option("--profile", profile,
                   "Group of library settings, before any --set (" + what + "): " + profiles);
    // A vector option otherwise goes on taking the words after its value: in "--set A=1 file", the
    // file name would be read as a second setting.
    sub.add_option("--set", sets,
                   "Library setting NAME=VALUE, repeatable, " + what +
                       "; the names are listed "
                       "below")
        ->allow_extra_args(false);
    // footer() replaces the text, so what is already there is put in front.
    sub.footer(sub.get_footer() + memorySettingsHelp());
}

bool MemoryOptions::resolve(std::vector<wren::sim::MemorySetting>* settings,
                            std::string* error) const {
    return wren::sim::resolveMemorySettings(profile, sets, settings, error);
}

// Settings with the texts A=1 and B=2 give " set A=1 B=2"; an empty list gives an empty string, so
// callers can append the result unconditionally.
std::string sourceSuffix(const std::vector<wren::sim::MemorySetting>& settings) {
    std::string out;
    for (const wren::sim::MemorySetting& s : settings)
        out += (out.empty() ? " set " : " ") + s.text();
    return out;
}

std::string memorySettingsHelp() {
    std::string out = "\nLibrary settings for --set NAME=VALUE (range, default):\n";
    for (const wren::sim::MemoryField& f : wren::sim::memoryFields()) {
        // The unit must not be null: its first character decides whether a space and the unit
        // follow the range.
        out += "  " + std::string(f.name) + " (" + number(f.min) + " to " + number(f.max) +
               (f.unit[0] ? std::string(" ") + f.unit : "") + ", default " +
               number(f.defaultValue) + "): " + f.meaning + "\n";
    }
    out += "Profiles for --profile NAME:\n";
    for (const wren::sim::MemoryProfile& p : wren::sim::memoryProfiles()) {
        std::string list;
        for (const char* inc : p.includes) list += (list.empty() ? "" : " ") + std::string(inc);
        for (const char* s : p.settings) list += (list.empty() ? "" : " ") + std::string(s);
        out += "  " + std::string(p.name) + ": " + p.description + " [" +
               (list.empty() ? "no settings yet" : list) + "]\n";
    }
    return out;
}

}  // namespace wren::tools
