// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "CaptureReader.h"
#include "CaptureWriter.h"
#include "FrameClock.h"

using namespace wren::sim;

namespace {

// Gives the round-trip and streaming tests a capture with its optional header fields filled in,
// except for settings, which stay empty so that it is written as version 1. The tests count on the
// shape of its text: 11 header lines, then a frame line and a truth line for each of the three
// frames, so a new header field with a line of its own shifts the line numbers they expect.
Capture sampleCapture() {
    Capture c;
    c.header.frameSize = 20;
    // Differs from the frame size on purpose: a reader falls back to the frame size when this key
    // is absent, so equal values would hide a lost key.
    c.header.frameBytes = 30;
    c.header.split0 = 6;
    c.header.split1 = 8;
    c.header.rateHz = 120.5;
    c.header.senseMode = 2;
    c.header.hasLayout = true;
    SensorLayout::parse("affine:0.8,0.1,0.05,-0.1,0.8,0.15", &c.header.layout, nullptr);
    c.header.truthFingers = 2;
    c.header.calibrationRun = true;
    c.header.source = "unit test  with  spaces";
    for (int f = 0; f < 3; ++f) {
        CaptureFrame frame;
        // One period at 120.5 Hz is 1000000 / 120.5 = 8298.76 us, rounded to 8299, so timestamps
        // rise from frame to frame.
        frame.timestampUs = FrameClock::kSessionStartUs + f * 8299;
        // The cast keeps the low eight bits: in frame 0, i = 7 gives 259, stored as 3. Since 37 is
        // odd, the 30 bytes of a frame all differ, and a swapped or dropped byte shows.
        for (int i = 0; i < 30; ++i)
            frame.bytes.push_back(static_cast<unsigned char>(i * 37 + f * 91));
        // Values that are hard to print: thirds and sevenths have no finite decimal form, 1e-17
        // vanishes in fixed notation with few digits, and -0.25 is negative. The first finger is
        // up only in frame 1, so the contact flag changes both ways.
        frame.truth = {{0.1 + f / 3.0, 1.0 / 7.0, f != 1}, {-0.25, 1e-17, false}};
        c.frames.push_back(frame);
    }
    return c;
}

// The text form also serves as a whole-capture comparison: two captures that write the same text
// agree in everything the writer puts out.
std::string write(const Capture& c) {
    std::ostringstream out;
    CaptureWriter::write(out, c);
    return out.str();
}

// Replaces the first occurrence of what in text.
std::string replaced(std::string text, const std::string& what, const std::string& with) {
    // An expectation rather than an assertion, because an assertion returns without a value and
    // cannot stand in a function that returns a string.
    const std::size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    // Calling replace at npos would throw, so a missing pattern leaves the text unchanged and the
    // failure recorded above tells why.
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

}  // namespace

// Doubles are compared with EXPECT_EQ, not within a tolerance: the writer has to print enough
// digits for the reader to get back the identical value.
TEST(CaptureFormat, RoundTripKeepsEveryValueExactly) {
    const Capture original = sampleCapture();
    std::istringstream in(write(original));
    Capture back;
    CaptureError error;
    ASSERT_TRUE(CaptureReader::readAll(in, &back, &error)) << error.message();
    const CaptureHeader& h = back.header;
    EXPECT_EQ(h.frameSize, 20);
    EXPECT_EQ(h.frameBytes, 30);
    EXPECT_EQ(h.split0, 6);
    EXPECT_EQ(h.split1, 8);
    EXPECT_EQ(h.rateHz, 120.5);
    EXPECT_EQ(h.senseMode, 2);
    ASSERT_TRUE(h.hasLayout);
    // Layouts are compared through their description, which covers the numbers of the affine map.
    EXPECT_EQ(h.layout.describe(), original.header.layout.describe());
    EXPECT_EQ(h.truthFingers, 2);
    EXPECT_TRUE(h.calibrationRun);
    EXPECT_EQ(h.source, "unit test  with  spaces");
    // Fatal, as the loop below indexes both frame lists with the same f; the truth size is
    // asserted for the same reason.
    ASSERT_EQ(back.frames.size(), original.frames.size());
    for (std::size_t f = 0; f < back.frames.size(); ++f) {
        EXPECT_EQ(back.frames[f].timestampUs, original.frames[f].timestampUs);
        EXPECT_EQ(back.frames[f].bytes, original.frames[f].bytes);
        ASSERT_EQ(back.frames[f].truth.size(), 2u);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(back.frames[f].truth[k].x, original.frames[f].truth[k].x);
            EXPECT_EQ(back.frames[f].truth[k].y, original.frames[f].truth[k].y);
            EXPECT_EQ(back.frames[f].truth[k].down, original.frames[f].truth[k].down);
        }
    }
    // Writing the capture that was read back also catches a difference in any written field not
    // compared above.
    EXPECT_EQ(write(back), write(original));
}

// The two frames share timestamp 5, which is accepted: only a step backwards is a fault. The
// second frame mixes upper and lower case hex digits and ends at the end of input.
TEST(CaptureFormat, MinimalCaptureWithCommentsBlankLinesAndCrLf) {
    const std::string text =
        "# recorded by hand\r\n\r\nwren-capture 1\r\nframe-size 9\r\n  # indented comment\r\nsplit "
        "3 3\r\ndata\r\n"
        "F 5 000102030405060708\r\n\r\nF 5 ffFEfdfcfbfaf9f8f7";  // no newline at the end
    std::istringstream in(text);
    Capture c;
    CaptureError error;
    ASSERT_TRUE(CaptureReader::readAll(in, &c, &error)) << error.message();
    EXPECT_EQ(c.header.frameBytes, 9);  // defaults to the frame size
    EXPECT_EQ(c.header.rateHz, 0.0);
    EXPECT_EQ(c.header.senseMode, 0);
    EXPECT_FALSE(c.header.hasLayout);
    ASSERT_EQ(c.frames.size(), 2u);
    // The 18 digits make nine bytes counting down from 0xff to 0xf7, so the first and last show
    // that none was lost or shifted.
    EXPECT_EQ(c.frames[1].bytes[0], 0xff);
    EXPECT_EQ(c.frames[1].bytes[8], 0xf7);
    // Without a truth-fingers key no truth lines are expected, and a frame stands alone.
    EXPECT_TRUE(c.frames[0].truth.empty());
}

TEST(CaptureFormat, StreamingReaderStopsAtTheFirstFault) {
    std::string text = write(sampleCapture());
    // The newline in the pattern ties it to the start of a line, and the replacement has the same
    // length and line count, so the line numbers stay as written.
    text = replaced(text, "\nT ", "\nX ");  // first truth line broken; later frames fine
    std::istringstream in(text);
    CaptureReader reader(in);
    CaptureHeader header;
    CaptureError error;
    ASSERT_TRUE(reader.readHeader(&header, &error));
    CaptureFrame frame;
    EXPECT_EQ(reader.next(&frame, &error), CaptureReader::Result::Error);
    EXPECT_EQ(error.line, 12);  // the frame line: its truth line is missing
    // After a fault the reader stays in its error state: the second call must fail again without
    // consuming a line, although good frames follow.
    const std::int64_t linesRead = reader.lineNumber();
    EXPECT_EQ(reader.next(&frame, &error), CaptureReader::Result::Error);
    EXPECT_EQ(reader.lineNumber(), linesRead);
}

// The line counter passes 2^31 lines (a long capture piped in) and keeps
// counting: the fault two lines past it is reported at its true number.
TEST(CaptureFormat, LineNumbersKeepCountingPastTwoToThe31) {
    std::string text = write(sampleCapture());
    text = replaced(text, "\nT ", "\nX ");
    std::istringstream in(text);
    // The second constructor argument is the number of lines already counted, so the first line
    // read here is kBefore + 1. The fault on the 12th line gets 2147483642 + 12 = 2147483654, more
    // than a 32-bit signed counter can hold.
    constexpr std::int64_t kBefore = 2147483647 - 5;
    CaptureReader reader(in, kBefore);
    CaptureHeader header;
    CaptureError error;
    ASSERT_TRUE(reader.readHeader(&header, &error));
    CaptureFrame frame;
    EXPECT_EQ(reader.next(&frame, &error), CaptureReader::Result::Error);
    EXPECT_EQ(error.line, kBefore + 12);
    // Finding the text at position 0 with rfind(..., 0) is a prefix test; it checks that the
    // message prints the full number too.
    EXPECT_EQ(error.message().rfind("line 2147483654: ", 0), 0u) << error.message();
}

// One malformed input and the error it must give. The name becomes part of the test's name, so it
// has to be unique in the table and made of letters, digits and underscores.
struct ReaderFault {
    const char* name;
    std::string text;
    // Counted from 1; 0 stands for a fault that belongs to no line, as with empty input.
    int line;
    const char* reason;  // a part of the message
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReaderFault. Without it a failing case would be printed as a dump of the struct's bytes.
void PrintTo(const ReaderFault& f, std::ostream* os) {
    *os << f.name;
}

class CaptureReaderFaults : public ::testing::TestWithParam<ReaderFault> {};

TEST_P(CaptureReaderFaults, RejectedWithLineAndReason) {
    const ReaderFault& fault = GetParam();
    std::istringstream in(fault.text);
    Capture c;
    CaptureError error;
    EXPECT_FALSE(CaptureReader::readAll(in, &c, &error));
    EXPECT_EQ(error.line, fault.line) << error.message();
    EXPECT_NE(error.reason.find(fault.reason), std::string::npos) << error.message();
    // A fault with a line puts "line N: " before its reason; one without a line shows the bare
    // reason.
    if (fault.line > 0)
        EXPECT_EQ(error.message().rfind("line " + std::to_string(fault.line) + ": ", 0), 0u)
            << error.message();
    else
        EXPECT_EQ(error.message(), error.reason);
}

const std::string kHead =
    "wren-capture 1\nframe-size 9\nsplit 3 3\ntruth-fingers 1\ndata\n";  // lines 1-5
// Nine bytes, to match frame-size 9, at timestamp 10, so that a following frame at 9 runs
// backwards.
const std::string kFrame = "F 10 000102030405060708\n";
// Three values, x, y and contact, for the single finger announced in the header.
const std::string kTruth = "T 0.5 0.5 1\n";

INSTANTIATE_TEST_SUITE_P(
    Table, CaptureReaderFaults,
    ::testing::Values(
        ReaderFault{"Empty", "", 0, "empty input"},
        ReaderFault{"NotACapture", "hello\n", 1, "not a wren capture"},
        ReaderFault{"Version3", "wren-capture 3\n", 1, "unsupported capture version 3"},
        ReaderFault{"SettingInVersion1", "wren-capture 1\nframe-size 9\nsetting Threshold 10\n", 3,
                    "\"setting\" lines need capture version 2"},
        ReaderFault{"SettingWithoutValue", "wren-capture 2\nsetting Threshold\n", 2,
                    "a setting line is \"setting <name> <value>\""},
        ReaderFault{"SettingNameNotAName", "wren-capture 2\nsetting 9lives 1\n", 2,
                    "\"9lives\" is not a setting name"},
        ReaderFault{"SettingNotANumber", "wren-capture 2\nsetting Threshold ten\n", 2,
                    "setting Threshold: \"ten\" is not a finite number"},
        ReaderFault{"SettingInfinite", "wren-capture 2\nsetting smoothTime inf\n", 2,
                    "is not a finite number"},
        ReaderFault{"SettingTwice", "wren-capture 2\nsetting Threshold 1\nsetting Threshold 2\n", 3,
                    "setting Threshold appears twice"},
        ReaderFault{"UnknownKey", "wren-capture 1\nframe-size 9\ncolour blue\n", 3,
                    "unknown header key \"colour\""},
        ReaderFault{"DuplicateKey", "wren-capture 1\nframe-size 9\nframe-size 10\n", 3,
                    "duplicate header key"},
        ReaderFault{"FrameSizeRange", "wren-capture 1\nframe-size 300\n", 2, "from 9 to 256"},
        ReaderFault{"FrameSizeNotNumber", "wren-capture 1\nframe-size 64x\n", 2, "not \"64x\""},
        ReaderFault{"SplitTooLarge", "wren-capture 1\nframe-size 9\nsplit 8 3\ndata\n", 4,
                    "does not fit"},
        ReaderFault{"SplitMissing", "wren-capture 1\nframe-size 9\ndata\n", 3, "lacks \"split\""},
        ReaderFault{"NoDataLine", "wren-capture 1\nframe-size 9\nsplit 3 3\n", 3,
                    "without a \"data\" line"},
        ReaderFault{"BadLayout", "wren-capture 1\nlayout sideways\n", 2, "unknown layout"},
        ReaderFault{"SingularLayout", "wren-capture 1\nlayout affine:1,1,0,1,1,0\n", 2,
                    "cannot be inverted"},
        ReaderFault{"FrameBeforeData", "wren-capture 1\nF 1 00\n", 2, "before the \"data\" line"},
        ReaderFault{"ShortFrame", kHead + "F 10 0001020304050607\n", 6, "frame has 8 bytes"},
        ReaderFault{"OddHex", kHead + "F 10 00010203040506070\n", 6, "odd number"},
        ReaderFault{"BadHexDigit", kHead + "F 10 0001020304050607g8\n", 6,
                    "\"g\" is not a hex digit"},
        ReaderFault{"MissingHex", kHead + "F 10\n", 6, "F <timestamp-us> <hex bytes>"},
        ReaderFault{"NegativeTimestamp", kHead + "F -1 000102030405060708\n", 6,
                    "not a whole number"},
        ReaderFault{"TimestampBackwards", kHead + kFrame + kTruth + "F 9 000102030405060708\n", 8,
                    "earlier than"},
        ReaderFault{"MissingTruth", kHead + kFrame + kFrame, 6, "no ground-truth line"},
        ReaderFault{"MissingTruthAtEnd", kHead + kFrame, 6, "no ground-truth line"},
        ReaderFault{"TruthFirst", kHead + kTruth, 6, "without a frame line"},
        ReaderFault{"TruthTooShort", kHead + kFrame + "T 0.5 1\n", 7, "found 2 values"},
        ReaderFault{"TruthContact", kHead + kFrame + "T 0.5 0.5 2\n", 7, "contact must be 0 or 1"},
        ReaderFault{"TruthNotFinite", kHead + kFrame + "T nan 0.5 1\n", 7,
                    "not two finite numbers"},
        ReaderFault{"TruthWithoutTruth",
                    "wren-capture 1\nframe-size 9\nsplit 3 3\ndata\n" + kFrame + kTruth, 6,
                    "capture without ground truth"},
        ReaderFault{"UnknownLine", kHead + "G 1 2\n", 6, "unknown line \"G\""},
        ReaderFault{"ControlCharacter",
                    kHead + std::string("F 10 00\0"
                                        "0102030405060708\n",
                                        25),
                    6, "control character"},
        ReaderFault{"LineTooLong", kHead + "# " + std::string(5000, 'x') + "\n", 6,
                    "longer than 4096"}),
    [](const ::testing::TestParamInfo<ReaderFault>& info) { return std::string(info.param.name); });

// The writer picks the version from the content: 2 only when there are settings, since a version 1
// header with a setting line is rejected.
TEST(CaptureFormat, SettingsMakeAVersion2HeaderThatReadsBackInOrder) {
    Capture c = sampleCapture();
    std::string text = write(c);
    EXPECT_EQ(text.rfind("wren-capture 1\n", 0), 0u) << "no settings: readable by any reader";
    // The names are not in alphabetical order, so a reader or writer that sorted them would fail.
    // Values are kept as text and come back digit for digit.
    c.header.settings = {{"MaxSize", "20"}, {"Calib_Ref_TL_SA", "0.099221"}, {"smoothTime", "0.2"}};
    text = write(c);
    EXPECT_EQ(text.rfind("wren-capture 2\n", 0), 0u);
    EXPECT_NE(text.find("\nsetting MaxSize 20\nsetting Calib_Ref_TL_SA 0.099221\n"),
              std::string::npos)
        << text;
    std::istringstream in(text);
    Capture back;
    CaptureError error;
    ASSERT_TRUE(CaptureReader::readAll(in, &back, &error)) << error.message();
    ASSERT_EQ(back.header.settings.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.header.settings[i].name, c.header.settings[i].name);
        EXPECT_EQ(back.header.settings[i].value, c.header.settings[i].value);
    }
    EXPECT_EQ(write(back), text);
}

// The source is free text to the end of its line; whatever a device path
// holds, the header stays one line per key and reads back the same.
TEST(CaptureFormat, AnySourceTextSurvivesTheRoundTrip) {
    // The string with a NUL is built with an explicit length, as a plain literal would be cut at
    // that character.
    const std::string sources[] = {
        "record /dev/ttyUSB0",
        "record /tmp/a\nb",                 // a newline would end the line
        "record C:\\frames\\x41.bin",       // backslashes, one before an escape-like text
        " leading and trailing blanks\t ",  // the reader trims blanks at the ends
        std::string("nul \0 and del \x7f and \x1b[31m", 24),
        "caf\xc3\xa9 \\\\x20",
    };
    for (const std::string& source : sources) {
        // Adds the source to any failure message in this round of the loop, which would otherwise
        // not tell which text failed.
        SCOPED_TRACE(source);
        Capture c = sampleCapture();
        c.header.source = source;
        const std::string text = write(c);
        std::istringstream in(text);
        Capture back;
        CaptureError error;
        ASSERT_TRUE(CaptureReader::readAll(in, &back, &error)) << error.message();
        EXPECT_EQ(back.header.source, source);
        // A second write must give the same text, so special characters are not escaped once more
        // on each pass through a file.
        EXPECT_EQ(write(back), text);
    }
}
