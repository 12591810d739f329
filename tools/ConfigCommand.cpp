// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// wren config: the settings file shown with what each line means to the
// library, and changed the way the library writes it.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <wren/Memory.h>
#include "CommandSupport.h"
#include "Commands.h"
#include "MemoryFields.h"
#include "SettingsCatalog.h"
#include "SettingsFile.h"
#include "SettingsLint.h"

namespace wren::tools {

namespace {

// Implements the show, set and reference subcommands of wren config. registerConfigCommands binds
// the options to one shared ConfigArgs and queues a run function for each subcommand. show and set
// load the file into the Memory singleton through loadStore, then read or change it by way of the
// settings catalog, while reference prints the tables without loading a file. The run functions
// return 2 for refused input or settings and 1 when the file cannot be read or written.
struct ConfigArgs {
    std::string file;  // settings file; "" for the library's own lookup
    std::vector<std::string> assignments;
};

// A finding whose line is 0 belongs to no single line, and its prefix is left out. Warnings go to
// standard error, so the listing on standard output can be piped on its own.
void printFindings(const std::vector<LintFinding>& findings) {
    for (const LintFinding& finding : findings) {
        std::cerr << "wren config: warning: "
                  << (finding.line > 0 ? "line " + std::to_string(finding.line) + ": " : "")
                  << finding.message << "\n";
    }
}

// Points the store at the file and reads it. nullptr when it does not
// exist, and also with *problem set when it cannot be a settings file (a
// directory, a FIFO, a device, too large: see SettingsFile).
Memory* loadStore(const ConfigArgs& args, std::string* text, std::string* problem) {
    // Set before anything else, because the load below asks Memory for its path.
    if (!args.file.empty()) Memory::setFilePath(args.file.c_str());
    Memory* memory = Memory::getInstance();
    SettingsFile file;
    // The file is loaded and checked here before the store reads it, and the raw text is kept for
    // the lint, which needs the lines as written and not just the values read from them.
    if (!file.load(Memory::getFilePath(), true, problem) || !file.exists) return nullptr;
    *text = file.text;
    if (!memory->readFile()) return nullptr;
    return memory;
}

// The default as the store holds it: float settings in single precision.
double defaultOf(const FileSetting& setting) {
    // Without the narrowing, a default such as 0.1 would differ from the stored 0.1f widened to
    // double (about 0.1000000015), and show would mark an untouched setting as changed.
    return setting.isInt ? setting.defaultValue
                         : static_cast<double>(static_cast<float>(setting.defaultValue));
}

int runShow(const ConfigArgs& args) {
    std::string text;
    std::string problem;
    Memory* memory = loadStore(args, &text, &problem);
    // Tested before the null check, since a problem also comes with a null store and has its own
    // message and exit code.
    if (!problem.empty()) {
        printError("config", problem);
        return 2;
    }
    if (memory == nullptr) {
        printError("config", std::string("cannot read ") + Memory::getFilePath() +
                                 " (the library would write one with the defaults)");
        return 1;
    }
    std::cout << "# " << Memory::getFilePath() << ": the values the library reads from it\n";
    for (const FileSetting& setting : fileSettings()) {
        const double value = storedValue(*memory, setting);
        const std::string line = std::string(setting.key) + "=" + formatValue(setting, value);
        // setw applies to the next item only, so it pads just the KEY=VALUE part to 28 columns; a
        // longer one is not cut.
        std::cout << std::left << std::setw(28) << line << "# " << setting.meaning << "; "
                  << setting.unit << ", " << formatValue(setting, setting.min) << " to "
                  << formatValue(setting, setting.max) << ", default "
                  << formatValue(setting, setting.defaultValue)
                  << (value == defaultOf(setting) ? "" : " (changed)") << "\n";
    }
    // Two passes: the first looks at the lines as written, the second at the values the store got
    // from them. Findings are only warnings here, and the command still returns 0.
    printFindings(lintSettingsText(text));
    printFindings(lintSettingsValues(*memory));
    return 0;
}

// KEY=VALUE checked against the catalog; false with a message.
bool parseAssignment(const std::string& text, const FileSetting** setting, double* value,
                     std::string* error) {
    // Splits at the first "=", so "a=b=c" gives the key "a" and the text "b=c", which then fails
    // as a number.
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) {
        *error = "\"" + text + "\" is not KEY=VALUE";
        return false;
    }
    const std::string key = text.substr(0, equals);
    const std::string number = text.substr(equals + 1);
    *setting = findFileSetting(key);
    if (*setting == nullptr) {
        *error = "unknown key \"" + key + "\" (wren config show lists the 22 keys)";
        return false;
    }
    char* end = nullptr;
    // strtol stops at the "." of "3.5", so an int key refuses it through the *end test below. A
    // whole number too big for long comes back clamped and is left to the range test.
    const double parsed = (*setting)->isInt
                              ? static_cast<double>(std::strtol(number.c_str(), &end, 10))
                              : std::strtod(number.c_str(), &end);
    // The empty text needs its own test, because end then points at the terminator and *end looks
    // like a full parse. isfinite refuses "inf", "nan" and an overflow such as "1e999", all of
    // which strtod accepts.
    if (number.empty() || end == nullptr || *end != '\0' || !std::isfinite(parsed)) {
        *error = key + ": \"" + number + "\" is not " +
                 ((*setting)->isInt ? "a whole number" : "a number");
        return false;
    }
    // Both limits are allowed values.
    if (parsed < (*setting)->min || parsed > (*setting)->max) {
        *error = key + " " + number + " is out of range (" +
                 formatValue(**setting, (*setting)->min) + " to " +
                 formatValue(**setting, (*setting)->max) + ")";
        return false;
    }
    *value = parsed;
    return true;
}

// Parses every pair before the store is loaded, so one bad pair stops the command with nothing
// changed. Pairs are applied in the order given, so when a key appears twice the last one wins.
int runSet(const ConfigArgs& args) {
    std::vector<std::pair<const FileSetting*, double>> changes;
    for (const std::string& assignment : args.assignments) {
        const FileSetting* setting = nullptr;
        double value = 0.0;
        std::string error;
        if (!parseAssignment(assignment, &setting, &value, &error)) {
            printError("config", error);
            return 2;
        }
        changes.emplace_back(setting, value);
    }
    std::string text;
    std::string problem;
    Memory* memory = loadStore(args, &text, &problem);
    if (!problem.empty()) {
        printError("config", problem);
        return 2;
    }
    if (memory == nullptr) {
        // No file yet: start from the defaults, as the library would.
        memory = Memory::getInstance();
    } else {
        // Shown before the rewrite, which drops the lines the library does not write itself and
        // with them what these warnings point at.
        printFindings(lintSettingsText(text));
    }
    // Applied on top of the values just loaded, so keys not named on the command line keep what
    // the file gave them.
    for (const auto& [setting, value] : changes) storeValue(*memory, *setting, value);
    // The whole store is checked, not just the changed keys, so a finding about a value already in
    // the file also stops the write. What show only warns about is an error here.
    const std::vector<LintFinding> problems = lintSettingsValues(*memory);
    if (!problems.empty()) {
        for (const LintFinding& problem : problems) printError("config", problem.message);
        std::cerr << "wren config: nothing written\n";
        return 2;
    }
    if (!memory->writeFile()) {
        printError("config", std::string("cannot write ") + Memory::getFilePath() +
                                 " (the old file is left as it was)");
        return 1;
    }
    // Prints the values read back from the store, so a float appears as it is held and not as it
    // was typed.
    for (const auto& [setting, value] : changes)
        std::cout << setting->key << "=" << formatValue(*setting, storedValue(*memory, *setting))
                  << "\n";
    return 0;
}

// A bare "|" would end the Markdown table cell, so "a|b" becomes "a\|b".
std::string cell(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '|' ? std::string("\\|") : std::string(1, c);
    return out;
}

// %g keeps six significant digits and drops trailing zeros: 0.5 gives "0.5" and 1000000 gives
// "1e+06". The longest results stay well within 32 characters.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Both tables of docs/settings.md, from the same tables the commands use.
int runReference() {
    std::cout << "### Settings-file keys\n\n"
              << "| Key | Meaning | Unit | Range | Default | Stage | Takes effect | Raising it |\n"
              << "|---|---|---|---|---|---|---|---|\n";
    for (const FileSetting& s : fileSettings()) {
        std::cout << "| `" << s.key << "` | " << cell(s.meaning) << " | " << cell(s.unit) << " | "
                  << formatValue(s, s.min) << " to " << formatValue(s, s.max) << " | "
                  << formatValue(s, s.defaultValue) << " | " << cell(s.stage) << " | "
                  << cell(s.takesEffect) << " | " << cell(s.direction) << " |\n";
    }
    std::cout << "\n### Named settings (Memory fields outside the file)\n\n"
              << "| Name | Meaning | Unit | Range | Default |\n|---|---|---|---|---|\n";
    // These fields are not FileSetting entries, so their numbers go through number() instead of
    // formatValue. An empty unit is shown as "-".
    for (const wren::sim::MemoryField& f : wren::sim::memoryFields()) {
        std::cout << "| `" << f.name << "` | " << cell(f.meaning) << " | "
                  << (f.unit[0] != '\0' ? cell(f.unit) : "-") << " | " << number(f.min) << " to "
                  << number(f.max) << " | " << number(f.defaultValue) << " |\n";
    }
    return 0;
}

}  // namespace

void registerConfigCommands(CLI::App& app, SubcommandList& commands) {
    // Shared ownership, because the options are filled in and the run functions called after this
    // function has returned. show and set can use the same object since exactly one subcommand is
    // accepted per call.
    auto args = std::make_shared<ConfigArgs>();
    CLI::App* config = app.add_subcommand("config", "Show or change the settings file");
    config->require_subcommand(1);
    config->footer(
        "The file is the library's own: --config FILE, else $WREN_CONFIG, else "
        "/etc/wrenconfig.ini.\n"
        "A running host reads changed values at its next start or setConfig call.\n");

    CLI::App* show = config->add_subcommand(
        "show",
        "Print the settings as the library reads them, with their meaning, and warn "
        "about lines it misreads");
    show->add_option("--config", args->file, "Settings file (default: the library's)");
    commands.push_back({show, [args]() { return runShow(*args); }});

    CLI::App* set = config->add_subcommand(
        "set", "Check KEY=VALUE pairs and rewrite the file atomically, as the library does");
    set->add_option("--config", args->file, "Settings file (default: the library's)");
    // required() means runSet has at least one pair to work on.
    set->add_option("assignments", args->assignments, "KEY=VALUE, one or more")->required();
    set->footer(
        "Every line the library does not write itself (comments, unknown lines) is "
        "dropped.\n");
    commands.push_back({set, [args]() { return runSet(*args); }});

    CLI::App* reference = config->add_subcommand(
        "reference",
        "Print every setting (the file's keys and the named settings) as Markdown "
        "tables: meaning, unit, range, default");
    commands.push_back({reference, []() { return runReference(); }});
}

}  // namespace wren::tools
