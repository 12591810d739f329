// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "SettingsLint.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include <wren/Memory.h>
#include "SettingsCatalog.h"

namespace wren::tools {

namespace {

// The library reads with fgets into 64 bytes: at most 63 characters a piece.
constexpr std::size_t kPieceChars = 63;

// Goes by catalogue order, not by position in the piece: "Threshold=5 Split0=3" yields Split0,
// which the catalogue lists earlier. strstr() finds a key inside other text as well.
const FileSetting* firstKeyIn(const std::string& piece) {
    for (const FileSetting& setting : fileSettings())
        if (std::strstr(piece.c_str(), setting.key) != nullptr) return &setting;
    return nullptr;
}

// Uses the library's own parsers, so a finding quotes the value the library would really get, even
// from malformed text.
std::string valueAsRead(const std::string& piece, const FileSetting& setting) {
    if (setting.isInt) return formatValue(setting, Memory::readInt(piece.c_str(), setting.key));
    return formatValue(setting, Memory::readFloat(piece.c_str(), setting.key));
}

// True when the value text after "KEY=" is a whole number (int) or decimal.
bool valueIsNumber(const std::string& value, bool isInt) {
    std::string text = value;
    // Line endings and trailing spaces, including the carriage return of a CRLF file, do not count
    // against the number.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    if (text.empty()) return false;
    char* end = nullptr;
    if (isInt) {
        std::strtol(text.c_str(), &end, 10);
    } else {
        std::strtod(text.c_str(), &end);
    }
    // The parse must reach the end of the text: "20x" stops at the x, and "1.5" for an int stops
    // at the point, so both are refused.
    return end != nullptr && *end == '\0';
}

// Makes a piece fit to quote in a one-line message: newlines are dropped and bytes outside
// printable ASCII become hex escapes, a tab for instance \x09. The unsigned char keeps bytes above
// 127 from turning negative.
std::string printable(const std::string& piece) {
    std::string out;
    for (unsigned char c : piece) {
        if (c == '\n') continue;
        if (c < 32 || c >= 127) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

}  // namespace

// Walks the text piece by piece, as fgets() would cut it, and checks each piece on its own.
// Findings come in text order, followed by one for the keys that no piece named. Empty text yields
// just that last finding, with every key in it.
std::vector<LintFinding> lintSettingsText(const std::string& text) {
    std::vector<LintFinding> findings;
    std::map<std::string, int> firstLineOf;
    int line = 1;
    std::size_t at = 0;
    bool continuing = false;  // this piece is the rest of a long line
    while (at < text.size()) {
        const std::size_t newline = text.find('\n', at);
        const std::size_t lineEnd = newline == std::string::npos ? text.size() : newline + 1;
        // A line of 100 characters including its newline is cut into 63 and 37; the second piece
        // has continuing set and keeps the same line number.
        const std::size_t pieceEnd = std::min(lineEnd, at + kPieceChars);
        const std::string piece = text.substr(at, pieceEnd - at);
        const bool bom = at == 0 && piece.compare(0, 3, "\xEF\xBB\xBF") == 0;
        if (bom) {
            findings.push_back({line,
                                "starts with a byte-order mark, which the library takes "
                                "as part of the line"});
        }
        // Checked on the first piece only, so a long line is reported once however many pieces it
        // has.
        if (!continuing && pieceEnd < lineEnd) {
            findings.push_back({line,
                                "longer than 63 characters: the library reads it in "
                                "pieces, each one on its own"});
        }
        const FileSetting* setting = firstKeyIn(piece);
        if (setting != nullptr) {
            const std::string key = setting->key;
            // Plain means the key starts the line and '=' follows directly. An indented key,
            // "Split0 =20" or a key after a byte-order mark is not plain, nor is a continuation
            // piece that happens to begin with KEY=.
            const bool plain = !continuing && piece.compare(0, key.size() + 1, key + "=") == 0;
            const std::string read = valueAsRead(piece, *setting);
            const std::string shown = "\"" + printable(piece) + "\"";
            if (!plain) {
                // Looks past the three bytes of the mark to the first visible character. A key was
                // found in the piece, so there is text after them.
                const char first = piece.empty() ? ' ' : piece[bom ? 3 : 0];
                const bool comment = first == '#' || first == ';';
                findings.push_back({line, (comment ? "comment " : "text ") + shown + " names " +
                                              key + ": the library sets " + key + " to " + read +
                                              " from it"});
            } else if (!valueIsNumber(piece.substr(key.size() + 1), setting->isInt)) {
                findings.push_back(
                    {line, shown + " is not a number: the library reads " + key + " as " + read});
            }
            // Pieces that are not plain count here too, since the library sets the key from them.
            // The map keeps the first line, so a third setting also refers back to it.
            const auto seen = firstLineOf.find(key);
            if (seen != firstLineOf.end()) {
                findings.push_back({line, key + " is set again (first on line " +
                                              std::to_string(seen->second) +
                                              "); the library keeps the last"});
            } else {
                firstLineOf[key] = line;
            }
        }
        continuing = pieceEnd < lineEnd;
        if (!continuing) ++line;
        // pieceEnd is past at on each pass, because the piece holds at least one character, so the
        // loop ends.
        at = pieceEnd;
    }
    std::string missing;
    for (const FileSetting& setting : fileSettings()) {
        if (firstLineOf.count(setting.key) == 0)
            missing += (missing.empty() ? "" : ", ") + std::string(setting.key);
    }
    if (!missing.empty()) {
        findings.push_back({0,
                            "not in the file, so the library keeps the value in force (the "
                            "default at start-up): " +
                                missing});
    }
    return findings;
}

// Checks frame size, then splits, then line lengths, and returns early when a fault already makes
// the library ignore every frame, as the later checks would add nothing.
std::vector<LintFinding> lintSettingsValues(const Memory& memory) {
    std::vector<LintFinding> findings;
    const int size = memory.MaxSize;
    if (size < 9 || size > 256) {
        findings.push_back({0, "MaxSize " + std::to_string(size) +
                                   ": the library ignores every frame (it takes 9 to 256 bytes)"});
        return findings;
    }
    const int split0 = memory.Split0;
    const int split1 = memory.Split1;
    // The defaults 20 and 24 add up to 44, within 64. A sum equal to MaxSize passes and leaves the
    // third segment empty.
    if (split0 <= 0 || split1 <= 0 || split0 + split1 > size) {
        findings.push_back({0, "Split0 " + std::to_string(split0) + " and Split1 " +
                                   std::to_string(split1) + " do not fit MaxSize " +
                                   std::to_string(size) + ": the library ignores every frame"});
        return findings;
    }
    // Line A is everything outside the second segment: 64 - 24 leaves 40 samples, and line B has
    // the 24. Split0 moves the boundary but does not change either length.
    const int lineA = size - split1;
    const int lineB = split1;
    for (const auto& [name, samples] : {std::pair{"line A", lineA}, std::pair{"line B", lineB}}) {
        if (samples < 8) {
            findings.push_back({0, std::string(name) + " has " + std::to_string(samples) +
                                       " samples: lines under 8 are not filtered, so no touch "
                                       "is ever found"});
        } else if (samples > 128) {
            findings.push_back({0, std::string(name) + " has " + std::to_string(samples) +
                                       " samples: only the first 128 are used"});
        }
    }
    return findings;
}

}  // namespace wren::tools
