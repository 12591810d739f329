// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// The per-frame path keeps lean internal forms (the convolution's banded
// weights, the peak finder's early rejection, the pixel tracker's inline
// steps). These tests hold them to the plain forms bit for bit: frames of
// several layouts, noise seeds, one and two fingers and both sense modes go
// through the library, and
//  - every filtered line and both peaks of every line are compared, at every
//    frame, with a plain reference filter and peak search kept here;
//  - every field of every output record goes into a digest that must equal
//    the one recorded with the plain forms;
//  - with the signal tap attached the digests are the same, and the tap's
//    filtered lines and peaks equal the stages' own, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "ChainAccess.h"
#include "DspDualPeak.h"
#include "DspHistory.h"
#include "DspSignalTap.h"
#include "DspSplitter.h"
#include "FrameFeeder.h"
#include "GaussianNoise.h"
#include "Memory.h"
#include "RecordDigest.h"

using wren::sim::Bump;
using wren::sim::FrameLayout;
using wren::sim::GaussianNoise;
using wren::sim::LineSignal;

namespace {

// The convolution as a full 128 x 128 matrix, weights built and applied in
// the plain order.
class ReferenceConvolve {
  public:
    // The weights are rebuilt only when the line length changes. n may be at most 128, the matrix
    // size, and output must not overlap input, since sample i still reads input[i - 2] after
    // output[i - 2] is written.
    void process(int n, const float* input, float* output) {
        if (n != length) build(n);
        for (int i = 0; i < n; ++i) {
            // The five-sample window is cut at the line ends: sample 0 uses columns 0 to 2, sample
            // 1 columns 0 to 3.
            const int first = i - 2 < 0 ? 0 : i - 2;
            const int end = i + 2 > n - 1 ? n - 1 : i + 2;
            float sum = 0.0f;
            for (int j = first; j <= end; ++j) {
                // Float addition depends on its order, so the products are summed one by one from
                // the lowest column up. Another order could change the last bits and fail the
                // comparison in checkLine.
                const float product = input[j] * matrix[i][j];
                sum = sum + product;
            }
            output[i] = sum;
        }
    }

  private:
    // Each row is the bump less its mean, divided by its standard deviation, both taken over the
    // columns that exist. An inner row has mean 14 / 5 = 2.8 and variance 16.8 / 5 = 3.36, so its
    // centre weight is 3.2 / 1.833 = 1.746. Row 0 keeps only 6, 3, 1, with mean 3.333. The weights
    // of a row add up to about zero, so a constant offset on the line cancels, at the ends too.
    // One sample alone would have zero deviation; checkLine asks for at least 8.
    void build(int n) {
        length = n;
        const float bump[5] = {1.0f, 3.0f, 6.0f, 3.0f, 1.0f};
        for (int i = 0; i < n; ++i) {
            const int first = i - 2 < 0 ? 0 : i - 2;
            const int end = i + 2 > n - 1 ? n - 1 : i + 2;
            const int columns = end - first + 1;
            float sum = 0.0f;
            for (int j = first; j <= end; ++j) sum = sum + bump[2 + j - i];
            const float mean = sum / static_cast<float>(columns);
            float squares = 0.0f;
            for (int j = first; j <= end; ++j) {
                // The difference is widened to double, squared and added there, and the running
                // sum is rounded back to float at each step. These roundings are part of the
                // result: a sum kept in double throughout could give other weights.
                const double difference = bump[2 + j - i] - mean;
                squares =
                    static_cast<float>(static_cast<double>(squares) + difference * difference);
            }
            const float variance = squares / static_cast<float>(columns);
            const float deviation = static_cast<float>(std::sqrt(static_cast<double>(variance)));
            // Only the band is written. Entries left from another length can stay outside it,
            // because process reads the same band.
            for (int j = first; j <= end; ++j) matrix[i][j] = (bump[2 + j - i] - mean) / deviation;
        }
    }

    // 0 matches no real line, so the first call to process builds the weights.
    int length = 0;
    // At 4 bytes a float this is 64 KiB, so the test keeps its two references on the heap.
    float matrix[128][128] = {};
};

// The peak search reading every triple, on the library's own fit.
void referencePeaks(DspDualPeak& fitter, int count, const float* values, DspPeak& primary,
                    DspPeak& secondary) {
    // Both peaks start cleared and stay so if their fit is refused below.
    primary.Clear();
    secondary.Clear();
    const int last = count - 1;
    // The two end samples are the starting candidates, the higher one as primary; on a tie the
    // last sample is primary. An inner peak must rise above the end it replaces.
    int primaryIndex = last;
    int secondaryIndex = 0;
    if (values[0] > values[last]) {
        primaryIndex = 0;
        secondaryIndex = last;
    }
    float primaryLevel = values[primaryIndex];
    float secondaryLevel = values[secondaryIndex];
    float triple[3];
    // The loop stops one short of each end, where a neighbour would be lacking. All comparisons
    // are strict: a flat top is no peak, and of two equal peaks the first is kept.
    for (int i = 1; i <= count - 2; ++i) {
        fitter.ReadTriple(count, values, i, triple);
        if (triple[1] > triple[0] && triple[1] > triple[2] && triple[1] > primaryLevel) {
            primaryIndex = i;
            primaryLevel = triple[1];
        }
    }
    // The secondary needs its own pass, as the primary is known only after the first. It starts
    // from the lower end, and a higher end displaced by an inner peak is not considered again:
    // with ends 5 and 1 and inner peaks 9 and 3, the primary is 9 and the secondary 3.
    for (int j = 1; j <= count - 2; ++j) {
        if (j == primaryIndex) continue;
        fitter.ReadTriple(count, values, j, triple);
        if (triple[1] > triple[0] && triple[1] > triple[2] && triple[1] > secondaryLevel) {
            secondaryIndex = j;
            secondaryLevel = triple[1];
        }
    }
    float pos = 0.0f;
    float value = 0.0f;
    // pos and value are shared by both fits, so they are used only when the fit reports success.
    if (fitter.FitQuadratic(count, values, primaryIndex, pos, value))
        primary.Set(primaryIndex, pos, value);
    if (fitter.FitQuadratic(count, values, secondaryIndex, pos, value)) {
        secondary.Set(secondaryIndex, pos, value);
    }
}

// The splitter's two history stages, for inspection.
struct SplitterAccess : DspSplitter {
    // Naming the member through the derived struct gives access to a protected member, while the
    // pointer's type belongs to DspSplitter. It can therefore be applied to a plain DspSplitter,
    // with no cast.
    static const DspHistory& lineA(const DspSplitter& s) { return s.*(&SplitterAccess::historyA); }
    static const DspHistory& lineB(const DspSplitter& s) { return s.*(&SplitterAccess::historyB); }
};

using wren_test::bits;
using wren_test::Digest;

struct Case {
    FrameLayout layout;
};

// The name serves both as the start of the kRecorded keys and in the test names, so a change of
// format would orphan the recorded digests. Underscores are used because test names allow only
// letters, digits and underscores.
std::string layoutName(const FrameLayout& layout) {
    return std::to_string(layout.frameSize) + "_" + std::to_string(layout.split0) + "_" +
           std::to_string(layout.split1);
}

// Digests of the output records of every run, recorded with the plain forms
// (full coefficient matrix, full peak search). Key: layout/mode/fingers/seed.
const std::map<std::string, std::uint64_t> kRecorded = {
    {"16_4_8/mode1/fingers1/seed11", 0xbf85d9a60a93edacull},
    {"16_4_8/mode1/fingers1/seed29", 0xfdf0a610721da580ull},
    {"16_4_8/mode1/fingers2/seed11", 0x41123f30fb79d11dull},
    {"16_4_8/mode1/fingers2/seed29", 0x42dab89249f7932dull},
    {"16_4_8/mode2/fingers1/seed11", 0xdff7d50e1f315ddaull},
    {"16_4_8/mode2/fingers1/seed29", 0x2cfa48e1bbb22fe4ull},
    {"16_4_8/mode2/fingers2/seed11", 0x3f0e2240143ed0dbull},
    {"16_4_8/mode2/fingers2/seed29", 0xf91bffee9042f65cull},
    {"40_12_16/mode1/fingers1/seed11", 0x7e07bfea8a580692ull},
    {"40_12_16/mode1/fingers1/seed29", 0x783e49d4f938bcc4ull},
    {"40_12_16/mode1/fingers2/seed11", 0xba2d39ac0a461de5ull},
    {"40_12_16/mode1/fingers2/seed29", 0x55f08ab9c6cf9d0dull},
    {"40_12_16/mode2/fingers1/seed11", 0x161ff339e64f88b7ull},
    {"40_12_16/mode2/fingers1/seed29", 0xd8f459b74737089bull},
    {"40_12_16/mode2/fingers2/seed11", 0xe779b99678fcf876ull},
    {"40_12_16/mode2/fingers2/seed29", 0xd6aa1a1507fcd5c4ull},
    {"64_20_24/mode1/fingers1/seed11", 0xdbb95878158100a2ull},
    {"64_20_24/mode1/fingers1/seed29", 0x386c5437aced7a02ull},
    {"64_20_24/mode1/fingers2/seed11", 0x5fbe52a4eaf1978eull},
    {"64_20_24/mode1/fingers2/seed29", 0x920cddb0e9e10238ull},
    {"64_20_24/mode2/fingers1/seed11", 0x10672297d0aa6c5aull},
    {"64_20_24/mode2/fingers1/seed29", 0x215c2df552639c6aull},
    {"64_20_24/mode2/fingers2/seed11", 0x920e94fa7982e597ull},
    {"64_20_24/mode2/fingers2/seed29", 0xcf84acc22d7a7376ull},
    {"64_10_40/mode1/fingers1/seed11", 0xf0fbb193d2c92474ull},
    {"64_10_40/mode1/fingers1/seed29", 0x5757ed983a0e20a7ull},
    {"64_10_40/mode1/fingers2/seed11", 0xac8011d8dd7069cull},
    {"64_10_40/mode1/fingers2/seed29", 0x6bf35097d859aff2ull},
    {"64_10_40/mode2/fingers1/seed11", 0x9b6e8b376bdc3414ull},
    {"64_10_40/mode2/fingers1/seed29", 0xd541aa12b62441baull},
    {"64_10_40/mode2/fingers2/seed11", 0xab36fd0c62d5ad88ull},
    {"64_10_40/mode2/fingers2/seed29", 0xbd53845f360a5a54ull},
    {"100_30_40/mode1/fingers1/seed11", 0xc7cf1e6760404f6dull},
    {"100_30_40/mode1/fingers1/seed29", 0x3b170af945e701ecull},
    {"100_30_40/mode1/fingers2/seed11", 0x5170d9ab59fd559full},
    {"100_30_40/mode1/fingers2/seed29", 0x465d8e2627a32712ull},
    {"100_30_40/mode2/fingers1/seed11", 0x1bd42bda5eced15bull},
    {"100_30_40/mode2/fingers1/seed29", 0x2b0179f32591f0bfull},
    {"100_30_40/mode2/fingers2/seed11", 0x281e274bc016b739ull},
    {"100_30_40/mode2/fingers2/seed29", 0xb540f113a13248f2ull},
    {"128_40_48/mode1/fingers1/seed11", 0x4451b1209fd1001full},
    {"128_40_48/mode1/fingers1/seed29", 0xe845b76714149a85ull},
    {"128_40_48/mode1/fingers2/seed11", 0x1280216448f07e3ull},
    {"128_40_48/mode1/fingers2/seed29", 0xe2e22bd50d5015ecull},
    {"128_40_48/mode2/fingers1/seed11", 0x96acf01d343de73eull},
    {"128_40_48/mode2/fingers1/seed29", 0xa6481160c476c57full},
    {"128_40_48/mode2/fingers2/seed11", 0xc03b402547b126f0ull},
    {"128_40_48/mode2/fingers2/seed29", 0x7c1ae52f65988a57ull},
    {"256_64_128/mode1/fingers1/seed11", 0x9df10c60d786b29aull},
    {"256_64_128/mode1/fingers1/seed29", 0xbad6bde43e30bc0aull},
    {"256_64_128/mode1/fingers2/seed11", 0x90bfa48d574324a3ull},
    {"256_64_128/mode1/fingers2/seed29", 0x7f6a850a61c80326ull},
    {"256_64_128/mode2/fingers1/seed11", 0x8a40f5093b8aaae9ull},
    {"256_64_128/mode2/fingers1/seed29", 0x8a29f422b9e1edcaull},
    {"256_64_128/mode2/fingers2/seed11", 0xbc74a37ed88b31c5ull},
    {"256_64_128/mode2/fingers2/seed29", 0x6f9bf029ea5e822dull},
    {"256_100_100/mode1/fingers1/seed11", 0x823ebb74de87d2ull},
    {"256_100_100/mode1/fingers1/seed29", 0xa101f7784b095393ull},
    {"256_100_100/mode1/fingers2/seed11", 0x874a2799a123e17bull},
    {"256_100_100/mode1/fingers2/seed29", 0xd20f009162c5c81cull},
    {"256_100_100/mode2/fingers1/seed11", 0x1860e08a3da8f71aull},
    {"256_100_100/mode2/fingers1/seed29", 0xb9a61fc49f99af33ull},
    {"256_100_100/mode2/fingers2/seed11", 0x75f787f81d5e9f81ull},
    {"256_100_100/mode2/fingers2/seed29", 0x1341b49976714cdbull},
};

// The parameter is a frame layout and whether the signal tap is attached. The check helpers use
// ASSERT, which leaves only the helper itself, so the test body has to look at HasFatalFailure
// after calling them.
class HotPathIdentity : public ::testing::TestWithParam<std::tuple<FrameLayout, bool>> {
  protected:
    // One line of noise with the given fingers (position, height) on it.
    static LineSignal line(GaussianNoise& noise, int n, const std::vector<Bump>& bumps) {
        LineSignal signal;
        signal.bumps = bumps;
        signal.perPixelOffset.resize(static_cast<std::size_t>(n));
        // One draw per sample, whatever the bumps, keeps the noise sequence in step. An extra or
        // missing draw would shift all later noise and with it the digests.
        for (double& offset : signal.perPixelOffset) offset = 0.8 * noise.next();
        return signal;
    }

    // Compares the filtered line and the peaks of one history stage with the references.
    void checkLine(const DspHistory& history, ReferenceConvolve& reference, const char* name,
                   int frame) {
        // The reference matrix and the buffer hold 128 samples, so at most that many are compared.
        const int n = history.GetPixelsInUse() < 128 ? history.GetPixelsInUse() : 128;
        ASSERT_GE(n, 8);
        float expected[128] = {};
        // The input is the stage's own scaled line, so a difference found here arises in the
        // filter and not in an earlier step.
        reference.process(n, history.GetScaledValues(), expected);
        const float* actual = history.GetConvolve().GetOutput();
        for (int i = 0; i < n; ++i) {
            // Bit patterns are stricter than ==, which takes 0.0 and -0.0 for equal.
            ASSERT_EQ(bits(actual[i]), bits(expected[i]))
                << name << " frame " << frame << " sample " << i << ": " << actual[i] << " vs "
                << expected[i];
        }
        DspPeak primary;
        DspPeak secondary;
        // The search runs on the reference line, by now known to equal the stage's output, so a
        // difference in the peaks comes from the search or fit. The fixture's own fitter is used,
        // which leaves the stage's finder untouched.
        referencePeaks(*fitter, n, expected, primary, secondary);
        const DspDualPeak& finder = history.GetConvolve().GetPeakFinder();
        // Pairs of pointers let one loop check primary and secondary without copying the peaks.
        for (const auto& [got, want] : {std::pair{&finder.GetPrimary(), &primary},
                                        std::pair{&finder.GetSecondary(), &secondary}}) {
            ASSERT_EQ(got->index, want->index) << name << " frame " << frame;
            ASSERT_EQ(bits(got->pos), bits(want->pos)) << name << " frame " << frame;
            ASSERT_EQ(bits(got->value), bits(want->value)) << name << " frame " << frame;
        }
    }

    // The tap's copy of one line against the stage it was taken from.
    static void checkTap(const DspTapLine& tap, const DspHistory& history, const char* name,
                         int frame) {
        const float* filtered = history.GetConvolve().GetOutput();
        // The counts must agree first, since the loop below reads both arrays up to the tap's
        // count.
        ASSERT_EQ(tap.filteredCount, history.GetConvolve().GetMatrixLength()) << name;
        for (int i = 0; i < tap.filteredCount; ++i)
            ASSERT_EQ(bits(tap.filtered[i]), bits(filtered[i])) << name << " frame " << frame;
        const DspDualPeak& finder = history.GetConvolve().GetPeakFinder();
        for (const auto& [got, want] : {std::pair{&tap.peaks[0], &finder.GetPrimary()},
                                        std::pair{&tap.peaks[1], &finder.GetSecondary()}}) {
            ASSERT_EQ(got->index, want->index) << name << " frame " << frame;
            ASSERT_EQ(bits(got->pos), bits(want->pos)) << name << " frame " << frame;
            ASSERT_EQ(bits(got->value), bits(want->value)) << name << " frame " << frame;
        }
    }

    // The tap frame is local to the test body and gone by now, so the static attachment must be
    // dropped before another test feeds frames. TearDown also runs after a failed ASSERT.
    void TearDown() override { DspSignalTap::attach(nullptr); }

    // Created by the test body before its first checkLine, which dereferences it.
    std::unique_ptr<DspDualPeak> fitter;
};

TEST_P(HotPathIdentity, EveryLinePeakAndOutputMatchesThePlainForms) {
    const FrameLayout layout = std::get<0>(GetParam());
    const bool tapOn = std::get<1>(GetParam());
    // One library serves all eight runs of a layout (2 modes, 2 finger counts, 2 seeds), and state
    // it keeps can pass from run to run. The digests therefore hold for this loop order; leaving
    // out or reordering runs can change the later ones.
    FrameFeeder feeder(layout);
    auto tap = std::make_unique<DspTapFrame>();
    if (tapOn) {
        ASSERT_TRUE(DspSignalTap::attach(tap.get()));
    }
    fitter = std::make_unique<DspDualPeak>();
    // One reference per line, so that each keeps the weights of its own length. A shared one would
    // rebuild them twice a frame whenever the lengths differ.
    auto referenceA = std::make_unique<ReferenceConvolve>();
    auto referenceB = std::make_unique<ReferenceConvolve>();
    // A reference to the live splitter: after each frame it shows that frame's stages.
    const DspSplitter& splitter = chainOf(&feeder.lib());
    const int lengthA = layout.lineALength();
    const int lengthB = layout.lineBLength();

    std::ostringstream actualTable;
    int mismatches = 0;
    for (int mode = 1; mode <= 2; ++mode) {
        Memory::getInstance()->senseMode = mode;
        for (int fingers = 1; fingers <= 2; ++fingers) {
            for (std::uint64_t seed : {11u, 29u}) {
                // Gives each run its own noise: seed 11, mode 2, one finger makes 11021, and seed
                // 29, mode 1, two fingers 29012.
                GaussianNoise noise(seed * 1000 + static_cast<std::uint64_t>(mode * 10 + fingers));
                // Touch-free frames until the baselines (two polls) and the mode are in place.
                // Line B's noise is drawn before line A's: the order the digests were
                // recorded in, fixed here because argument evaluation order is not.
                for (int f = 0; f < 500; ++f) {
                    const LineSignal b = line(noise, lengthB, {});
                    const LineSignal a = line(noise, lengthA, {});
                    feeder.frame(a, b);
                }
                // Begun after the touch-free frames, so the digest covers only the 700 recorded
                // ones.
                Digest digest;
                int touchFrames = 0;
                for (int f = 0; f < 700; ++f) {
                    // Finger 1 slides across, lifts for 40 frames and comes back;
                    // finger 2, weaker on both lines, joins late and leaves early.
                    const double t = f / 700.0;
                    // The fingers approach but do not cross. At finger 2's last frame, f = 649, t
                    // is 0.927: line A has them at 0.428 and 0.618, line B at 0.435 and 0.707. In
                    // two-finger runs finger 2 stays down while finger 1 is lifted.
                    std::vector<Bump> onA;
                    std::vector<Bump> onB;
                    const bool down1 = f < 300 || f >= 340;
                    const bool down2 = fingers == 2 && f >= 60 && f < 650;
                    if (down1) {
                        onA.push_back(Bump{0.15 + 0.3 * t, 60.0, 3.0});
                        onB.push_back(Bump{0.25 + 0.2 * t, 60.0, 3.0});
                    }
                    if (down2) {
                        onA.push_back(Bump{0.85 - 0.25 * t, 40.0, 3.5});
                        onB.push_back(Bump{0.8 - 0.1 * t, 40.0, 3.5});
                    }
                    const LineSignal b = line(noise, lengthB, onB);
                    const LineSignal a = line(noise, lengthA, onA);
                    const dspOutData out = feeder.frame(a, b);
                    digest.add(out);
                    if (out.touchCount > 0) ++touchFrames;
                    // The stages must be checked before the next frame overwrites them.
                    checkLine(SplitterAccess::lineA(splitter), *referenceA, "line A", f);
                    checkLine(SplitterAccess::lineB(splitter), *referenceB, "line B", f);
                    if (tapOn) {
                        checkTap(tap->lines[0], SplitterAccess::lineA(splitter), "tap A", f);
                        checkTap(tap->lines[1], SplitterAccess::lineB(splitter), "tap B", f);
                        ASSERT_EQ(tap->touchCount, out.touchCount);
                    }
                    // Stops at the first bad frame; otherwise the loops would go on and report the
                    // same fault for frame after frame.
                    if (HasFatalFailure()) return;
                }
                // The run must exercise touches, or the digest proves little.
                EXPECT_GT(touchFrames, 500);
                // The key does not name the tap, so runs with and without it must match the same
                // entry. That is how the test shows that attaching the tap leaves the output
                // unchanged.
                const std::string key = layoutName(layout) + "/mode" + std::to_string(mode) +
                                        "/fingers" + std::to_string(fingers) + "/seed" +
                                        std::to_string(seed);
                // Each row is printed in the form of a kRecorded entry. Hex output drops leading
                // zeros, which is why some recorded digests are shorter than 16 digits.
                actualTable << "    {\"" << key << "\", 0x" << std::hex << digest.value()
                            << std::dec << "ull},\n";
                const auto recorded = kRecorded.find(key);
                // A run with no recorded digest counts as a mismatch too, so a new layout cannot
                // pass unnoticed. Counting instead of failing here lets all eight runs finish and
                // the printed table be complete.
                if (recorded == kRecorded.end() || recorded->second != digest.value()) ++mismatches;
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << "output digests differ from the recorded ones; this run:\n"
                             << actualTable.str();
}

// Eight layouts, each with the tap off and on, make 16 tests. A new layout needs eight new entries
// in kRecorded.
INSTANTIATE_TEST_SUITE_P(
    Layouts, HotPathIdentity,
    ::testing::Combine(::testing::Values(FrameLayout{16, 4, 8}, FrameLayout{40, 12, 16},
                                         FrameLayout{64, 20, 24}, FrameLayout{64, 10, 40},
                                         FrameLayout{100, 30, 40}, FrameLayout{128, 40, 48},
                                         FrameLayout{256, 64, 128}, FrameLayout{256, 100, 100}),
                       ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<FrameLayout, bool>>& info) {
        // Gives names such as 16_4_8_tapOn; the suffix keeps the two tests of a layout distinct.
        return layoutName(std::get<0>(info.param)) +
               (std::get<1>(info.param) ? "_tapOn" : "_tapOff");
    });

}  // namespace
