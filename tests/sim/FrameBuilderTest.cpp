// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "FrameBuilder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ChainAccess.h"
#include "DspLib.h"
#include "Memory.h"

using wren::sim::Bump;
using wren::sim::Digitise;
using wren::sim::FrameBuilder;
using wren::sim::FrameLayout;
using wren::sim::LineSignal;
using wren::sim::PulseShape;

namespace {

// Widens bytes to int so that a failed comparison prints numbers instead of characters, and so
// that rendered lines can be compared with the splitter's lines, which the tests below also copy
// into vector<int>.
std::vector<int> asInts(const std::vector<unsigned char>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Builds the library for this layout: the frame size in force comes from
// MaxSize when the facade is first built (256 does not fit the config byte).
DspLib* libraryFor(const FrameLayout& layout) {
    // These writes have to precede DspLib::getInstance(). A facade already built in the same
    // process keeps its frame size, and the GetFrameSize check in SplitterSeesExactlyTheLines
    // stops on that.
    Memory* memory = Memory::getInstance();
    memory->MaxSize = layout.frameSize;
    memory->Split0 = layout.split0;
    memory->Split1 = layout.split1;
    return DspLib::getInstance();
}

}  // namespace

namespace wren::sim {
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FrameLayout. Without it, a failing parameterised test would show the layout as raw bytes.
void PrintTo(const FrameLayout& layout, std::ostream* out) {
    *out << "{" << layout.frameSize << ", " << layout.split0 << ", " << layout.split1 << "}";
}
}  // namespace wren::sim

TEST(FrameBuilderLayout, LineLengthsFollowTheSplits) {
    const FrameLayout defaults;
    EXPECT_EQ(defaults.lineALength(), 40);
    EXPECT_EQ(defaults.lineBLength(), 24);
    // 10 + 20 uses up all 30 samples, so the third segment is empty and line A is just the first
    // segment.
    const FrameLayout noThird{30, 10, 20};
    EXPECT_EQ(noThird.lineALength(), 10);
    EXPECT_EQ(noThird.lineBLength(), 20);
}

TEST(FrameBuilderRender, FlatBaselineWithGaussianBump) {
    LineSignal signal;
    signal.baseline = 40.0;
    // A bump is given as position, height and full width at half maximum. The position is a
    // fraction of the last index: 0.5 * (11 - 1) = 5.
    signal.bumps.push_back(Bump{0.5, 100.0, 2.0});  // centre at sample 5 on 11 samples
    const std::vector<unsigned char> line = FrameBuilder::renderLine(signal, 11);
    ASSERT_EQ(line.size(), 11u);
    EXPECT_EQ(line[5], 140);
    // Half the height half the FWHM away on either side.
    EXPECT_EQ(line[4], 90);
    EXPECT_EQ(line[6], 90);
    // Two samples out the bump adds 6.25, and 46.25 rounds to 46. At the ends, five samples out,
    // 100 * 2^-25 vanishes in the rounding.
    EXPECT_EQ(line[3], 46);  // 100 * 2^-4
    EXPECT_EQ(line[0], 40);
    EXPECT_EQ(line[10], 40);
}

TEST(FrameBuilderRender, RoundsWrapsAndAddsOffsets) {
    LineSignal signal;
    signal.baseline = 250.0;
    // Five offsets for six samples: the sample past the end of the list gets no offset and stays
    // at the baseline.
    signal.perPixelOffset = {0.0, 5.5, 6.0, -251.0, -260.6};
    const std::vector<unsigned char> line = FrameBuilder::renderLine(signal, 6);
    // Rounding comes before wrapping modulo 256: 255.5 becomes 256 and then 0, 256 becomes 0, -1
    // becomes 255, and -10.6 becomes -11 and then 245.
    EXPECT_EQ(asInts(line), (std::vector<int>{250, 0, 0, 255, 245, 250}));
}

TEST(FrameBuilderRender, ZeroWidthBumpHitsOneSample) {
    LineSignal signal;
    signal.baseline = 10.0;
    // Position 1.0 on four samples is index 3, which takes the full height (10 + 30 = 40) while
    // its neighbour stays at 10. Width 0 must not spoil the line through a division by zero.
    signal.bumps.push_back(Bump{1.0, 30.0, 0.0});
    EXPECT_EQ(asInts(FrameBuilder::renderLine(signal, 4)), (std::vector<int>{10, 10, 10, 40}));
    EXPECT_TRUE(FrameBuilder::renderLine(signal, 0).empty());
}

TEST(FrameBuilderBuild, SizeIsWhatTheFacadeNeeds) {
    // Splits of 6 and 6 fit even the smallest size, 16, where they leave 4 samples for the third
    // segment. The signals are defaults because the buffer length alone is compared.
    for (int size : {16, 20, 38, 39, 40, 56, 64, 256}) {
        const FrameBuilder builder(FrameLayout{size, 6, 6});
        EXPECT_EQ(static_cast<int>(builder.build({}, {}).size()), DspLib::requiredBufferSize(size))
            << size;
    }
}

TEST(FrameBuilderBuild, PlainLayoutPutsSegmentsInPlace) {
    const FrameBuilder builder(FrameLayout{64, 20, 24});
    // Line A holds 100 to 139 and line B 0 to 23. The ranges don't overlap, so a byte's value
    // tells which line and index it came from.
    std::vector<unsigned char> a(40), b(24);
    for (int i = 0; i < 40; ++i) a[i] = static_cast<unsigned char>(100 + i);
    for (int i = 0; i < 24; ++i) b[i] = static_cast<unsigned char>(i);
    const std::vector<unsigned char> frame = builder.buildFromSamples(a, b);
    ASSERT_EQ(frame.size(), 64u);
    EXPECT_EQ(frame[0], 100);
    EXPECT_EQ(frame[19], 119);
    EXPECT_EQ(frame[20], 0);
    EXPECT_EQ(frame[43], 23);
    // The last segment carries the rest of line A from the far end: frame[i] is a[83 - i] for i
    // from 44 to 63, so frame[63] is a[20] and frame[44] is a[39].
    EXPECT_EQ(frame[63], 120);  // the third segment runs backwards
    EXPECT_EQ(frame[44], 139);
}

// Holds no state of its own. What the parameterised tests share is the Memory and DspLib
// singletons, which libraryFor sets up from the layout.
class FrameBuilderThroughFacade : public ::testing::TestWithParam<FrameLayout> {};

// Every sample distinct, so a misplaced or reordered byte shows.
TEST_P(FrameBuilderThroughFacade, SplitterSeesExactlyTheLines) {
    const FrameLayout layout = GetParam();
    DspLib* lib = libraryFor(layout);
    // Fatal on purpose: with another frame size in force, the frame built below would not match
    // what the facade expects, and the later comparisons would mean nothing.
    ASSERT_EQ(lib->GetFrameSize(), layout.frameSize);
    const FrameBuilder builder(layout);
    std::vector<unsigned char> a(layout.lineALength()), b(layout.lineBLength());
    // Counting up from 1 and down from 255 keeps values from repeating within a line even at the
    // largest layout, where A runs from 1 to 156 and B from 255 to 156.
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<unsigned char>(1 + i);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<unsigned char>(255 - i);

    std::vector<unsigned char> frame = builder.buildFromSamples(a, b);
    lib->process(frame.data(), static_cast<int>(frame.size()));

    const DspSplitter& splitter = chainOf(lib);
    // The lengths are asserted before the lines are read, because the ranges below are taken from
    // raw pointers using the sizes of a and b. A shorter line would be read past its end.
    ASSERT_EQ(splitter.GetLengthA(), layout.lineALength());
    ASSERT_EQ(splitter.GetLengthB(), layout.lineBLength());
    EXPECT_EQ(std::vector<int>(splitter.GetLineA(), splitter.GetLineA() + a.size()), asInts(a));
    EXPECT_EQ(std::vector<int>(splitter.GetLineB(), splitter.GetLineB() + b.size()), asInts(b));
}

TEST_P(FrameBuilderThroughFacade, RenderedBumpsArriveUnchanged) {
    const FrameLayout layout = GetParam();
    DspLib* lib = libraryFor(layout);
    const FrameBuilder builder(layout);
    LineSignal lineA;
    // A sample at full height would be 250 + 60 = 310, stored as 54. Line B peaks at no more than
    // 110 and does not wrap.
    lineA.baseline = 250.0;  // the bump wraps past 255
    lineA.bumps.push_back(Bump{0.3, 60.0, 3.0});
    LineSignal lineB;
    lineB.baseline = 20.0;
    lineB.bumps.push_back(Bump{0.8, 90.0, 2.0});

    std::vector<unsigned char> frame = builder.build(lineA, lineB);
    lib->process(frame.data(), static_cast<int>(frame.size()));

    // The expected lines come from the same renderLine that build is compared against, so this
    // test pins the transport through frame and splitter. The pixel values themselves are pinned
    // by the FrameBuilderRender tests.
    const std::vector<unsigned char> a = FrameBuilder::renderLine(lineA, layout.lineALength());
    const std::vector<unsigned char> b = FrameBuilder::renderLine(lineB, layout.lineBLength());
    const DspProcess& chain = chainOf(lib);
    EXPECT_EQ(std::vector<int>(chain.GetLineA(), chain.GetLineA() + a.size()), asInts(a));
    EXPECT_EQ(std::vector<int>(chain.GetLineB(), chain.GetLineB() + b.size()), asInts(b));
}

INSTANTIATE_TEST_SUITE_P(FrameSizes, FrameBuilderThroughFacade,
                         ::testing::Values(FrameLayout{16, 6, 6}, FrameLayout{20, 7, 8},
                                           FrameLayout{38, 12, 14}, FrameLayout{40, 12, 16},
                                           FrameLayout{56, 18, 20}, FrameLayout{64, 20, 24},
                                           FrameLayout{256, 100, 100}, FrameLayout{30, 10, 20}),
                         [](const ::testing::TestParamInfo<FrameLayout>& info) {
                             // GoogleTest needs unique names made of letters, digits and
                             // underscores, hence the words between the numbers: {64, 20, 24}
                             // becomes Size64Split20x24.
                             return "Size" + std::to_string(info.param.frameSize) + "Split" +
                                    std::to_string(info.param.split0) + "x" +
                                    std::to_string(info.param.split1);
                         });

// The sensor effects a line can carry: clipping, crosstalk, dead samples and
// the flat-topped pulse, each against the plain rendering.
TEST(FrameBuilderEffects, ClippingSaturatesWhereWrappingWraps) {
    LineSignal signal;
    signal.baseline = 0.0;
    signal.perPixelOffset = {240.0, -7.0, 100.0};
    signal.bumps = {Bump{0.0, 40.0, 0.0}};  // all 40 counts on sample 0
    const std::vector<unsigned char> wrapped = FrameBuilder::renderLine(signal, 3);
    signal.digitise = Digitise::Clip;
    const std::vector<unsigned char> clipped = FrameBuilder::renderLine(signal, 3);
    // Sample 0 sums to 240 + 40 = 280, which wraps to 24 or clips to 255. Sample 1 is -7, which
    // wraps to 249 or clips to 0. 100 is in range and the same in both modes.
    EXPECT_EQ(wrapped, (std::vector<unsigned char>{24, 249, 100}));
    EXPECT_EQ(clipped, (std::vector<unsigned char>{255, 0, 100}));
}

TEST(FrameBuilderEffects, CrosstalkLeaksTheTouchSignalToBothNeighboursOnly) {
    LineSignal signal;
    signal.baseline = 50.0;
    signal.bumps = {Bump{0.5, 100.0, 0.0}};  // sample 5 of 11
    signal.crosstalk = 0.1;
    const std::vector<unsigned char> line = FrameBuilder::renderLine(signal, 11);
    for (int i = 0; i < 11; ++i) {
        // Each neighbour gains 0.1 * 100 = 10 counts. The source keeps its full 150, so leakage is
        // not taken out of it, and the baseline of 50 does not leak.
        const int expected = i == 5 ? 150 : (i == 4 || i == 6) ? 60 : 50;
        EXPECT_EQ(line[i], expected) << "sample " << i;
    }
}

TEST(FrameBuilderEffects, DeadSampleSeesNoTouchAndLeaksNone) {
    LineSignal signal;
    signal.baseline = 50.0;
    signal.perPixelOffset = {0, 0, 0, 0, 0, 3.0};
    signal.bumps = {Bump{0.5, 100.0, 3.0}};
    signal.crosstalk = 0.2;
    signal.dead.assign(11, false);
    signal.dead[5] = true;
    const std::vector<unsigned char> line = FrameBuilder::renderLine(signal, 11);
    // With the flag list empty, all samples count as alive, so the second rendering differs from
    // the first in nothing but sample 5.
    signal.dead.clear();
    const std::vector<unsigned char> alive = FrameBuilder::renderLine(signal, 11);
    // 50 + 3: neither the bump nor the leakage from samples 4 and 6 reaches a dead sample. Alive,
    // it would read about 182.
    EXPECT_EQ(line[5], 53) << "background and offset only";
    EXPECT_GT(alive[5], 150);
    EXPECT_LT(line[4], alive[4]) << "the dead sample's own signal no longer leaks";
}

TEST(FrameBuilderEffects, FlatTopHoldsItsHeightAndHalvesAtTheSameWidth) {
    LineSignal signal;
    signal.baseline = 0.0;
    signal.bumps = {Bump{0.5, 100.0, 9.0, PulseShape::FlatTop}};  // centre at sample 20 of 41
    const std::vector<unsigned char> flat = FrameBuilder::renderLine(signal, 41);
    // Changing just the shape keeps position, height and width equal, so differences between the
    // two lines come from the profile alone.
    signal.bumps[0].shape = PulseShape::Gaussian;
    const std::vector<unsigned char> round = FrameBuilder::renderLine(signal, 41);
    for (int d = 0; d <= 3; ++d) {
        EXPECT_EQ(flat[20 - d], 100) << d;
        EXPECT_EQ(flat[20 + d], 100) << d;
    }
    EXPECT_EQ(round[23], 73);  // 100 exp(-0.5 (3 / 3.822)^2)
    // Both fall through half height between 4 and 5 samples out (FWHM 9).
    for (const auto* line : {&flat, &round}) {
        // Half of 9 is 4.5, so the crossing lies between these two samples. The Gaussian gives
        // about 58 at 4 samples out and 42 at 5.
        EXPECT_GT((*line)[24], 50);
        EXPECT_LT((*line)[25], 50);
    }
    // A flat top narrower than its own edges is the Gaussian.
    signal.bumps = {Bump{0.5, 100.0, 2.0, PulseShape::FlatTop}};
    const std::vector<unsigned char> narrowFlat = FrameBuilder::renderLine(signal, 41);
    signal.bumps[0].shape = PulseShape::Gaussian;
    EXPECT_EQ(narrowFlat, FrameBuilder::renderLine(signal, 41));
}
