// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include <gtest/gtest.h>

#include <vector>

#include "DspSplitter.h"
#include "Memory.h"

namespace {

// Checks how DspSplitter cuts one frame into two lines: line A is the first Split0 samples
// followed by the tail of the frame in reverse, line B the Split1 samples between them. The
// fixture fills each byte with its own index, so an expected line simply lists source positions.
// Both splits live in the shared Memory instance and must be set before a push, which is why each
// test sets its own. Later tests look at the hand-off to the history stages and at the copy
// helpers.
class Splitter : public ::testing::Test {
  protected:
    void split(int length, int s0, int s1, int width = 1) {
        Memory::getInstance()->Split0 = s0;
        Memory::getInstance()->Split1 = s1;
        frame.resize(length > 0 ? length : 1);
        for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<unsigned char>(i);
        splitter.push(length, width, frame.data());
    }
    // Returns a copy of the samples, so a line saved before a later push can still be compared
    // with the one after it.
    std::vector<int> lineA() const {
        return {splitter.GetLineA(), splitter.GetLineA() + splitter.GetLengthA()};
    }
    std::vector<int> lineB() const {
        return {splitter.GetLineB(), splitter.GetLineB() + splitter.GetLengthB()};
    }
    static std::vector<int> bytes(int from, int to) {  // inclusive, either direction
        std::vector<int> out;
        // The end test sits after the push_back, so both ends are included and from == to gives
        // one value; bytes(63, 44) counts down through 20 values.
        for (int i = from;; i += (to >= from ? 1 : -1)) {
            out.push_back(i);
            if (i == to) break;
        }
        return out;
    }
    static std::vector<int> join(std::vector<int> a, const std::vector<int>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    DspSplitter splitter;
    std::vector<unsigned char> frame;
};

TEST_F(Splitter, DefaultLayout) {
    split(64, 20, 24);
    EXPECT_EQ(lineA(), join(bytes(0, 19), bytes(63, 44)));
    EXPECT_EQ(lineB(), bytes(20, 43));
}

TEST_F(Splitter, EmptyThirdSegment) {
    // 16 + 24 uses up all 40 samples, so line A gets no reversed tail.
    split(40, 16, 24);
    EXPECT_EQ(lineA(), bytes(0, 15));
    EXPECT_EQ(lineB(), bytes(16, 39));
}

TEST_F(Splitter, SmallestFrameAndLongestLine) {
    split(12, 6, 6);
    EXPECT_EQ(lineA(), bytes(0, 5));
    EXPECT_EQ(lineB(), bytes(6, 11));

    // Line A holds 156 samples; the history stage processes the first 128.
    split(256, 100, 100);
    EXPECT_EQ(splitter.GetLengthA(), 156);
    EXPECT_EQ(lineA(), join(bytes(0, 99), bytes(255, 200)));
    EXPECT_EQ(lineB(), bytes(100, 199));
}

TEST_F(Splitter, RejectedFramesTouchNothing) {
    split(64, 20, 24);
    const std::vector<int> a = lineA();
    const std::vector<int> b = lineB();
    struct Case {
        int length, s0, s1, width;
    };
    // {12, 7, 5} fills its frame exactly and is still refused: a Split1 of 5 is too short, while 6
    // passes in SmallestFrameAndLongestLine.
    const Case rejected[] = {
        {8, 3, 3, 1},   {257, 20, 24, 1}, {64, 0, 24, 1},  {64, 64, 24, 1},
        {64, 20, 0, 1}, {64, 20, 64, 1},  {64, 40, 30, 1}, {12, 7, 5, 1},
        {64, 20, 5, 1}, {10, 5, 5, 1},    {64, 20, 24, 2},  // two-byte samples are not carried
    };
    for (const Case& c : rejected) {
        split(c.length, c.s0, c.s1, c.width);
        EXPECT_EQ(lineA(), a) << c.length << " " << c.s0 << " " << c.s1 << " " << c.width;
        EXPECT_EQ(lineB(), b);
    }
    splitter.push(64, 1, nullptr);
    EXPECT_EQ(lineA(), a);
}

TEST_F(Splitter, WidthOtherThanTwoCountsAsOne) {
    split(64, 20, 24, 7);
    EXPECT_EQ(lineB(), bytes(20, 43));
}

TEST_F(Splitter, MaximalFrameIsAccepted) {
    // The tail is 256 - 20 - 24 = 212 samples, which with the first 20 makes 232.
    split(256, 20, 24);
    EXPECT_EQ(splitter.GetLengthA(), 232);
    EXPECT_EQ(lineB(), bytes(20, 43));
}

TEST_F(Splitter, SplitChangeAppliesFromTheNextFrame) {
    split(64, 20, 24);
    Memory::getInstance()->Split0 = 30;
    EXPECT_EQ(splitter.GetLengthB(), 24);
    EXPECT_EQ(lineB(), bytes(20, 43));
    // Pushes directly because split() would write Split0 again. With 30 and 24 the tail shrinks to
    // 10 samples, 63 down to 54.
    splitter.push(64, 1, frame.data());
    EXPECT_EQ(lineA(), join(bytes(0, 29), bytes(63, 54)));
    EXPECT_EQ(lineB(), bytes(30, 53));
}

// Exposes the two history stages the splitter feeds.
class ProbeSplitter : public DspSplitter {
  public:
    using DspSplitter::historyA;
    using DspSplitter::historyB;
};

TEST(SplitterHandOff, EachLineReachesItsHistoryStageAndRejectedFramesReachNone) {
    ProbeSplitter splitter;
    std::vector<unsigned char> frame(256, 40);
    Memory::getInstance()->Split0 = 20;
    // A Split1 of 5 gets the frame rejected, so both stages keep their initial index of -1.
    Memory::getInstance()->Split1 = 5;
    splitter.push(64, 1, frame.data());
    EXPECT_EQ(splitter.historyA.GetLineIndex(), -1) << "a rejected frame reaches no history stage";
    EXPECT_EQ(splitter.historyB.GetLineIndex(), -1);

    Memory::getInstance()->Split1 = 24;
    splitter.push(64, 1, frame.data());
    EXPECT_EQ(splitter.historyA.GetLineIndex(), 0);
    EXPECT_EQ(splitter.historyA.GetPixelsInUse(), 40);
    EXPECT_EQ(splitter.historyB.GetLineIndex(), 1);
    EXPECT_EQ(splitter.historyB.GetPixelsInUse(), 24);

    Memory::getInstance()->Split0 = 100;
    Memory::getInstance()->Split1 = 100;
    splitter.push(256, 1, frame.data());
    EXPECT_EQ(splitter.historyA.GetPixelsInUse(), 128) << "156 samples, the first 128 processed";
    EXPECT_EQ(splitter.historyB.GetPixelsInUse(), 100);
}

TEST(SplitterCopies, ForwardReverseAndNull) {
    const int source[5] = {1, 2, 3, 4, 5};
    int out[6] = {0, 0, 0, 0, 0, 0};
    DspSplitter::Xmemcpy(out, 1, source, 1, 3, 0);
    EXPECT_EQ(std::vector<int>(out, out + 6), (std::vector<int>{0, 2, 3, 4, 0, 0}));
    // The last argument selects reverse order. The source offset still names the lowest element:
    // source[0..3] lands backwards in out[2..5], and out[1] keeps its 2 from the forward copy.
    DspSplitter::Xmemcpy(out, 2, source, 0, 4, 1);
    EXPECT_EQ(std::vector<int>(out, out + 6), (std::vector<int>{0, 2, 4, 3, 2, 1}));
    // These two helpers take the source first, unlike Xmemcpy, which takes the destination first.
    DspSplitter::ArrayCopy(nullptr, 0, out, 0, 3);
    DspSplitter::ReverseArrayCopy(source, 0, nullptr, 0, 3);
    EXPECT_EQ(out[0], 0);
}

}  // namespace
