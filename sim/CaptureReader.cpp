// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "CaptureReader.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <streambuf>
#include <vector>

namespace wren::sim {

namespace {

// Parses a text capture from a stream one line at a time and turns it into a header and frames.
// Characters flow from the stream buffer through rawLine, which enforces length and character
// rules, to nextLine, which drops blank and comment lines, and then to the parser for the header,
// frame or truth line. readHeader must succeed before next is called, because the frame parsers
// check their lines against the stored header. Faults go through fail, which records the current
// line number and makes the reader refuse further reading. The bits below mark which header keys
// have been met, so that duplicates and missing keys can be told.
enum HeaderKey : unsigned {
    kFrameSize = 1u << 0,
    kFrameBytes = 1u << 1,
    kSplit = 1u << 2,
    kRate = 1u << 3,
    kSenseMode = 1u << 4,
    kLayout = 1u << 5,
    kTruthFingers = 1u << 6,
    kCalibrationRun = 1u << 7,
    kSource = 1u << 8,
};

// Space and tab are the separators of the format. A carriage return is not one: rawLine drops it
// at the end of a line and rejects it elsewhere.
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Splits at runs of blanks, so "split  20 24" gives three fields and a line of blanks gives none.
// Callers that index f[0] rely on nextLine having skipped blank lines.
std::vector<std::string> fields(const std::string& text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !isBlank(text[i])) ++i;
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

// True only if the whole token is a number that fits Int: "12x" and a value out of range both
// fail. On false *value may already have been overwritten, as by the 12 of "12x", so callers must
// not use it then.
template <typename Int>
bool parseInt(const std::string& token, Int* value) {
    const char* first = token.data();
    const char* last = first + token.size();
    if (first != last && *first == '+') return false;
    const auto result = std::from_chars(first, last, *value);
    return result.ec == std::errc() && result.ptr == last;
}

bool parseFinite(const std::string& token, double* value) {
    const char* first = token.data();
    const char* last = first + token.size();
    const auto result = std::from_chars(first, last, *value);
    // from_chars also reads "inf" and "nan", hence the isfinite test. "1e3" passes, while "1e999"
    // fails as out of range.
    return result.ec == std::errc() && result.ptr == last && std::isfinite(*value);
}

// The value 0 to 15 of a digit in either case, or -1, which callers test for before combining two
// digits.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Everything after the first field, without the blanks around it.
std::string restOfLine(const std::string& text, const std::string& key) {
    // The key is the first field, so only blanks can precede it and the first match is the key
    // itself. Blanks inside the rest survive: "source my  rig " gives "my  rig".
    std::size_t start = text.find(key) + key.size();
    while (start < text.size() && isBlank(text[start])) ++start;
    std::size_t end = text.size();
    while (end > start && isBlank(text[end - 1])) --end;
    return text.substr(start, end - start);
}

// Undoes the writer's \\ and \xHH; any other backslash stays as it is, as
// in captures written before sources were escaped.
std::string unescapedSource(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The doubled backslash is tested first and both characters are consumed, so that an
        // escaped backslash followed by x41 comes back as the literal text \x41 and not as the
        // letter A.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            out.push_back('\\');
            ++i;
        } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
                   hexDigit(text[i + 2]) >= 0 && hexDigit(text[i + 3]) >= 0) {
            // Two digits make one byte: \x0a gives 0 * 16 + 10 = 10, a newline. The loop's own
            // step covers the fourth character.
            out.push_back(static_cast<char>(hexDigit(text[i + 2]) * 16 + hexDigit(text[i + 3])));
            i += 3;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace

CaptureReader::CaptureReader(std::istream& stream, std::int64_t linesBefore)
    : in(stream), lineNo(linesBefore) {}

// Stores the failure as well as reporting it, so that later calls can repeat the same line and
// reason. Returns false so that a bool parser can return the call directly; error may be null.
bool CaptureReader::fail(CaptureError* error, const std::string& reason) {
    failed = true;
    failure.line = lineNo;
    failure.reason = reason;
    if (error) *error = failure;
    return false;
}

// Takes characters straight from the stream buffer, so the length limit is applied before a long
// line is stored. End means that no character was left; a last line without a newline still counts
// as a line.
CaptureReader::LineResult CaptureReader::rawLine(std::string* text, CaptureError* error) {
    text->clear();
    std::streambuf* buffer = in.rdbuf();
    if (!buffer) return LineResult::End;
    using Traits = std::streambuf::traits_type;
    int c = buffer->sbumpc();
    if (c == Traits::eof()) return LineResult::End;
    // Counted as soon as the line has a first character, so that a fault found in it is reported
    // under its own number.
    ++lineNo;
    while (c != Traits::eof() && c != '\n') {
        // Tested before the append: a line of 4096 characters passes and the 4097th fails. A
        // carriage return before the newline counts towards the limit.
        if (static_cast<int>(text->size()) >= kMaxLineLength) {
            fail(error, "line longer than " + std::to_string(kMaxLineLength) + " characters");
            return LineResult::Error;
        }
        text->push_back(static_cast<char>(c));
        c = buffer->sbumpc();
    }
    // Accepts lines ended by carriage return and newline; only one carriage return is dropped, and
    // the check below rejects any other.
    if (!text->empty() && text->back() == '\r') text->pop_back();
    for (char ch : *text) {
        // Plain char may be signed; as unsigned, bytes from 0x80 up are not mistaken for values
        // below 0x20 and pass.
        const auto u = static_cast<unsigned char>(ch);
        if ((u < 0x20 && ch != '\t') || u == 0x7f) {
            fail(error, "control character (code " + std::to_string(u) + ") in line");
            return LineResult::Error;
        }
    }
    return LineResult::Line;
}

// Skipped lines still go through rawLine, so comments too are counted and must keep to the length
// and character rules. Comments may stand anywhere, even between a frame and its truth line.
CaptureReader::LineResult CaptureReader::nextLine(std::string* text, CaptureError* error) {
    for (;;) {
        const LineResult result = rawLine(text, error);
        if (result != LineResult::Line) return result;
        std::size_t i = 0;
        while (i < text->size() && isBlank((*text)[i])) ++i;
        // A '#' starts a comment only as the first non-blank character; later in a line it is
        // ordinary text.
        if (i == text->size() || (*text)[i] == '#') continue;
        return LineResult::Line;
    }
}

bool CaptureReader::readHeader(CaptureHeader* out, CaptureError* error) {
    if (failed) {
        if (error) *error = failure;
        return false;
    }
    // A second call is a fault like any other: it sets the failed state, and next then returns
    // Error too.
    if (headerRead) return fail(error, "header already read");
    std::string text;
    LineResult result = nextLine(&text, error);
    if (result == LineResult::Error) return false;
    if (result == LineResult::End) return fail(error, "empty input: not a wren capture");
    std::vector<std::string> f = fields(text);
    if (f.empty() || f[0] != "wren-capture")
        return fail(error, "not a wren capture (expected \"wren-capture 1\")");
    int version = 0;
    if (f.size() != 2 || !parseInt(f[1], &version))
        return fail(error, "expected \"wren-capture <version>\"");
    if (version < 1 || version > CaptureHeader::kVersion)
        return fail(
            error, "unsupported capture version " + f[1] + " (this reader reads versions 1 and 2)");
    // Filled apart from the member header, which is set only once the whole header has passed its
    // checks.
    CaptureHeader parsed;
    // Must be set before the loop, since parseSetting decides by it whether setting lines are
    // allowed.
    captureVersion = version;
    // One HeaderKey bit per key met. Setting lines have no bit because they may repeat;
    // parseSetting looks for duplicate names itself.
    unsigned seen = 0;
    for (;;) {
        result = nextLine(&text, error);
        if (result == LineResult::Error) return false;
        if (result == LineResult::End) return fail(error, "header ends without a \"data\" line");
        f = fields(text);
        if (f[0] == "data") {
            if (f.size() != 1) return fail(error, "\"data\" takes no value");
            break;
        }
        if (!parseHeaderLine(text, &parsed, &seen, error)) return false;
    }
    // frame-size and split are the required keys; the others keep their defaults when absent.
    if (!(seen & kFrameSize)) return fail(error, "header lacks \"frame-size\"");
    if (!(seen & kSplit)) return fail(error, "header lacks \"split\"");
    // Without its own line the stored size equals frame-size. It is resolved here, after the loop,
    // because the keys may come in any order.
    if (!(seen & kFrameBytes)) parsed.frameBytes = parsed.frameSize;
    // Checked after the loop for the same reason. A split of 20 and 24 needs 44 samples and fits a
    // frame-size of 64; the sum may be smaller than the frame.
    if (parsed.split0 + parsed.split1 > parsed.frameSize)
        return fail(error, "split " + std::to_string(parsed.split0) + " " +
                               std::to_string(parsed.split1) + " does not fit frame-size " +
                               std::to_string(parsed.frameSize));
    header = parsed;
    headerRead = true;
    if (out) *out = parsed;
    return true;
}

bool CaptureReader::parseHeaderLine(const std::string& text, CaptureHeader* h, unsigned* seen,
                                    CaptureError* error) {
    const std::vector<std::string> f = fields(text);
    const std::string& key = f[0];
    // Marks the key as seen before its value is parsed. Callers run it first, so a repeated key is
    // reported as a duplicate whatever its value.
    auto once = [&](unsigned bit) {
        if (*seen & bit) return fail(error, "duplicate header key \"" + key + "\"");
        *seen |= bit;
        return true;
    };
    // Requires exactly one value within lo..hi, both included. It may write *value before
    // rejecting it, which does no harm because readHeader discards the parsed header on failure.
    auto intValue = [&](int lo, int hi, int* value) {
        if (f.size() != 2) return fail(error, "\"" + key + "\" takes one value");
        if (!parseInt(f[1], value) || *value < lo || *value > hi)
            return fail(error, "\"" + key + "\" must be a whole number from " + std::to_string(lo) +
                                   " to " + std::to_string(hi) + ", not \"" + f[1] + "\"");
        return true;
    };
    if (key == "frame-size") return once(kFrameSize) && intValue(9, 256, &h->frameSize);
    if (key == "frame-bytes")
        return once(kFrameBytes) && intValue(1, CaptureHeader::kMaxFrameBytes, &h->frameBytes);
    if (key == "split") {
        if (!once(kSplit)) return false;
        if (f.size() != 3 || !parseInt(f[1], &h->split0) || !parseInt(f[2], &h->split1) ||
            h->split0 < 1 || h->split1 < 1 || h->split0 > 256 || h->split1 > 256)
            return fail(error, "\"split\" takes two whole numbers from 1 to 256 (Split0 Split1)");
        return true;
    }
    if (key == "rate-hz") {
        if (!once(kRate)) return false;
        // An absent rate means not known, so a written one must be above 0, and at most 1e6.
        if (f.size() != 2 || !parseFinite(f[1], &h->rateHz) || h->rateHz <= 0.0 || h->rateHz > 1e6)
            return fail(error, "\"rate-hz\" takes one positive number");
        return true;
    }
    if (key == "sense-mode") return once(kSenseMode) && intValue(1, 2, &h->senseMode);
    if (key == "layout") {
        if (!once(kLayout)) return false;
        std::string why;
        if (f.size() != 2 || !SensorLayout::parse(f[1], &h->layout, &why))
            return fail(error, f.size() != 2 ? "\"layout\" takes one value" : why);
        h->hasLayout = true;
        return true;
    }
    if (key == "truth-fingers")
        return once(kTruthFingers) &&
               intValue(0, CaptureHeader::kMaxTruthFingers, &h->truthFingers);
    if (key == "calibration-run") {
        if (!once(kCalibrationRun)) return false;
        if (f.size() != 2 || (f[1] != "yes" && f[1] != "no"))
            return fail(error, "\"calibration-run\" takes \"yes\" or \"no\"");
        h->calibrationRun = f[1] == "yes";
        return true;
    }
    if (key == "source") {
        if (!once(kSource)) return false;
        // Works on the raw line instead of the fields, since a source may hold blanks, which
        // splitting would lose.
        h->source = unescapedSource(restOfLine(text, key));
        return true;
    }
    if (key == "setting") return parseSetting(f, h, error);
    // Gets its own message, because a frame or truth line here means that the "data" line was left
    // out.
    if (key == "F" || key == "T") return fail(error, "frame line before the \"data\" line");
    return fail(error, "unknown header key \"" + key + "\"");
}

bool CaptureReader::parseSetting(const std::vector<std::string>& f, CaptureHeader* h,
                                 CaptureError* error) {
    if (captureVersion < 2) return fail(error, "\"setting\" lines need capture version 2");
    if (f.size() != 3) return fail(error, "a setting line is \"setting <name> <value>\"");
    const std::string& name = f[1];
    // A name has 1 to 64 characters, the first a letter or underscore, the rest letters, digits or
    // underscores. The casts are needed because isalpha and isalnum are undefined for negative
    // char values.
    bool named = !name.empty() && name.size() <= 64 &&
                 (std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_');
    for (char c : name) named = named && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    if (!named) return fail(error, "\"" + name + "\" is not a setting name");
    // Parsed only as a check; the text itself is stored, so the value keeps its exact spelling.
    double value = 0.0;
    if (!parseFinite(f[2], &value))
        return fail(error, "setting " + name + ": \"" + f[2] + "\" is not a finite number");
    for (const CaptureSetting& earlier : h->settings)
        if (earlier.name == name) return fail(error, "setting " + name + " appears twice");
    if (static_cast<int>(h->settings.size()) >= CaptureHeader::kMaxSettings)
        return fail(error,
                    "more than " + std::to_string(CaptureHeader::kMaxSettings) + " settings");
    h->settings.push_back({name, f[2]});
    return true;
}

// Reads one frame line and, if the header announces fingers, the truth line after it. *frame is
// written only when both have passed, so it is unchanged on End and Error.
CaptureReader::Result CaptureReader::next(CaptureFrame* frame, CaptureError* error) {
    if (failed) {
        if (error) *error = failure;
        return Result::Error;
    }
    if (!headerRead) {
        fail(error, "frames read before the header");
        return Result::Error;
    }
    std::string text;
    LineResult result = nextLine(&text, error);
    if (result == LineResult::Error) return Result::Error;
    if (result == LineResult::End) return Result::End;
    CaptureFrame parsed;
    if (!parseFrame(text, &parsed, error)) return Result::Error;
    if (header.truthFingers > 0) {
        const std::int64_t frameLine = lineNo;
        result = nextLine(&text, error);
        if (result == LineResult::Error) return Result::Error;
        if (result == LineResult::End || fields(text)[0] != "T") {
            lineNo = frameLine;
            fail(error, "frame has no ground-truth line after it (the header says truth-fingers " +
                            std::to_string(header.truthFingers) + ")");
            return Result::Error;
        }
        if (!parseTruth(text, &parsed, error)) return Result::Error;
    }
    if (frame) *frame = std::move(parsed);
    return Result::Frame;
}

bool CaptureReader::parseFrame(const std::string& text, CaptureFrame* frame, CaptureError* error) {
    const std::vector<std::string> f = fields(text);
    // next takes the expected truth line itself, so one that arrives here is either not allowed by
    // the header or has no frame before it.
    if (f[0] == "T") {
        if (header.truthFingers == 0)
            return fail(error, "ground-truth line in a capture without ground truth");
        return fail(error, "ground-truth line without a frame line before it");
    }
    if (f[0] != "F")
        return fail(error, "unknown line \"" + f[0] + "\" (expected a frame line \"F\")");
    if (f.size() != 3) return fail(error, "a frame line is \"F <timestamp-us> <hex bytes>\"");
    std::int64_t timestamp = 0;
    if (!parseInt(f[1], &timestamp) || timestamp < 0)
        return fail(error, "timestamp \"" + f[1] + "\" is not a whole number of microseconds");
    // Equal timestamps are accepted; only a step backwards is a fault. The first frame has nothing
    // to be compared with, hence haveTimestamp.
    if (haveTimestamp && timestamp < lastTimestampUs)
        return fail(error, "timestamp " + f[1] + " is earlier than the previous frame's " +
                               std::to_string(lastTimestampUs));
    const std::string& hex = f[2];
    // Checked before halving, which would otherwise hide a lone last digit.
    if (hex.size() % 2 != 0) return fail(error, "odd number of hex digits in frame");
    const std::size_t bytes = hex.size() / 2;
    if (bytes != static_cast<std::size_t>(header.frameBytes))
        return fail(error, "frame has " + std::to_string(bytes) +
                               " bytes, the header says frame-bytes " +
                               std::to_string(header.frameBytes));
    frame->bytes.resize(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
        const int hi = hexDigit(hex[2 * i]);
        const int lo = hexDigit(hex[2 * i + 1]);
        // The message names the first bad digit of the pair: "g1" reports g and "1g" reports the
        // second character.
        if (hi < 0 || lo < 0)
            return fail(error, "\"" + std::string(1, hex[hi < 0 ? 2 * i : 2 * i + 1]) +
                                   "\" is not a hex digit");
        // High digit first: "af" gives 10 * 16 + 15 = 175.
        frame->bytes[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    frame->timestampUs = timestamp;
    lastTimestampUs = timestamp;
    haveTimestamp = true;
    return true;
}

bool CaptureReader::parseTruth(const std::string& text, CaptureFrame* frame, CaptureError* error) {
    const std::vector<std::string> f = fields(text);
    // The "T" field plus three values per finger: two fingers make 7 fields. With the count
    // settled here, the indexing below stays in range.
    const std::size_t expected = 1 + 3 * static_cast<std::size_t>(header.truthFingers);
    if (f.size() != expected)
        return fail(error, "ground-truth line needs " + std::to_string(header.truthFingers) +
                               " fingers of \"x y contact\", found " +
                               std::to_string(f.size() - 1) + " values");
    frame->truth.resize(header.truthFingers);
    for (int i = 0; i < header.truthFingers; ++i) {
        FingerTruth& finger = frame->truth[i];
        const std::string& x = f[1 + 3 * i];
        const std::string& y = f[2 + 3 * i];
        const std::string& c = f[3 + 3 * i];
        if (!parseFinite(x, &finger.x) || !parseFinite(y, &finger.y))
            return fail(error, "finger " + std::to_string(i + 1) + ": position \"" + x + " " + y +
                                   "\" is not two finite numbers");
        if (c != "0" && c != "1")
            return fail(error, "finger " + std::to_string(i + 1) +
                                   ": contact must be 0 or 1, not \"" + c + "\"");
        finger.down = c == "1";
    }
    return true;
}

// *capture is written only after a clean end of the stream, so a fault in a late frame leaves it
// unchanged.
bool CaptureReader::readAll(std::istream& in, Capture* capture, CaptureError* error) {
    CaptureReader reader(in);
    Capture out;
    if (!reader.readHeader(&out.header, error)) return false;
    CaptureFrame frame;
    for (;;) {
        const Result result = reader.next(&frame, error);
        if (result == Result::Error) return false;
        if (result == Result::End) break;
        // frame can be moved from and reused, because next assigns a whole new frame to it each
        // time.
        out.frames.push_back(std::move(frame));
    }
    if (capture) *capture = std::move(out);
    return true;
}

}  // namespace wren::sim
