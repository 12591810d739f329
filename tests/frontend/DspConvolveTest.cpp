// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "DspConvolve.h"

namespace {

// Compares the filter's weights and output with expected values, mostly as text rounded to six
// decimals so that float noise below that does not matter. One table gives the weights for any
// line length, and the fixture checks the matrix against it after a direct ConvolveInit or after a
// push that changed the length. Impulse lines then read the same weights back through the filter,
// since a single 1 in the input copies one matrix column to the output. The remaining tests cover
// refused and over-long lines, the clamp and filtering in place.
std::string sixDecimals(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(value));
    return text;
}

// The weights of each row, to six decimals, starting at column first.
struct Row {
    int first;
    std::vector<std::string> weights;
};

// Rows near an end keep only the columns that exist: three at the first and last row, four beside
// them, five elsewhere. The last two rows mirror the first two. For n = 8, row 6 starts at column
// 4 and row 7 at column 5.
Row expectedRow(int n, int i) {
    if (i == 0) return {0, {"1.297771", "-0.162221", "-1.135550"}};
    if (i == 1) return {0, {"-0.140028", "1.540308", "-0.140028", "-1.260252"}};
    if (i == n - 2) return {n - 4, {"-1.260252", "-0.140028", "1.540308", "-0.140028"}};
    if (i == n - 1) return {n - 3, {"-1.135550", "-0.162221", "1.297771"}};
    return {i - 2, {"-0.981980", "0.109109", "1.745743", "0.109109", "-0.981980"}};
}

class ConvolveFixture : public ::testing::Test {
  protected:
    std::unique_ptr<DspConvolve> convolve = std::make_unique<DspConvolve>();
    // The 32 extra samples make room for the 150-sample line used further down.
    float input[DspConvolve::kMaxSamples + 32] = {};
    float output[DspConvolve::kMaxSamples] = {};

    // Needs a matrix already built for n. Only columns inside each row's window are compared; the
    // impulse test covers the zeros outside it.
    void expectRows(int n) {
        for (int i = 0; i < n; ++i) {
            const Row row = expectedRow(n, i);
            for (std::size_t k = 0; k < row.weights.size(); ++k) {
                const int j = row.first + static_cast<int>(k);
                EXPECT_EQ(sixDecimals(convolve->GetWeight(i, j)), row.weights[k])
                    << "n " << n << " row " << i << " column " << j;
            }
        }
    }
};

class ConvolveWeights : public ConvolveFixture, public ::testing::WithParamInterface<int> {};

TEST_P(ConvolveWeights, EveryRowMatchesTheTableToSixDecimals) {
    const int n = GetParam();
    convolve->ConvolveInit(n);
    ASSERT_EQ(convolve->GetMatrixLength(), n);
    expectRows(n);
}

// Unit variance means that the squares average 1, so they sum to the window's width. The five full
// weights stand in the ratio -9, 1, 16, 1, -9: these add to 0, their squares to 420, and the scale
// sqrt(5 / 420) = 0.109109 brings that sum to 5.
TEST_P(ConvolveWeights, EveryRowHasMeanZeroAndUnitVariance) {
    const int n = GetParam();
    convolve->ConvolveInit(n);
    for (int i = 0; i < n; ++i) {
        const Row row = expectedRow(n, i);
        double sum = 0.0;
        double squares = 0.0;
        for (std::size_t k = 0; k < row.weights.size(); ++k) {
            const double w = convolve->GetWeight(i, row.first + static_cast<int>(k));
            sum += w;
            squares += w * w;
        }
        EXPECT_NEAR(sum, 0.0, 1e-6) << i;
        EXPECT_NEAR(squares, static_cast<double>(row.weights.size()), 1e-5) << i;
    }
}

// 8 is the shortest length that push accepts and 128 the longest it keeps.
INSTANTIATE_TEST_SUITE_P(LineLengths, ConvolveWeights, ::testing::Values(8, 9, 40, 128));

TEST_F(ConvolveFixture, FlatLineGivesZero) {
    for (int n : {8, 24, 40, 128}) {
        for (int i = 0; i < n; ++i) input[i] = 37.25f;
        convolve->ConvolveProcess(n, input, output);
        // The weights of a row cancel only up to float rounding, hence a tolerance and not an
        // exact zero.
        for (int i = 0; i < n; ++i) EXPECT_NEAR(output[i], 0.0f, 1e-4f) << n << " " << i;
    }
}

TEST_F(ConvolveFixture, UnitImpulseGivesTheFullTemplateAroundIt) {
    const int n = 24;
    // These positions keep the impulse clear of the cut rows. With p = 4 it reaches rows 2 to 6,
    // with p = 19 rows 17 to 21, and rows 2 to 21 are the full ones at n = 24.
    for (int p = 4; p <= n - 5; ++p) {
        for (int i = 0; i < n; ++i) input[i] = i == p ? 1.0f : 0.0f;
        // No ConvolveInit comes first, so ConvolveProcess has to prepare the weights for n itself.
        convolve->ConvolveProcess(n, input, output);
        for (int i = 0; i < n; ++i) {
            const int offset = i - p;
            if (offset == 0) {
                EXPECT_EQ(sixDecimals(output[i]), "1.745743") << p;
            } else if (offset == 1 || offset == -1) {
                EXPECT_EQ(sixDecimals(output[i]), "0.109109") << p << " " << i;
            } else if (offset == 2 || offset == -2) {
                EXPECT_EQ(sixDecimals(output[i]), "-0.981980") << p << " " << i;
            } else {
                EXPECT_EQ(output[i], 0.0f) << p << " " << i;
            }
        }
    }
}

// Output i is the weight of row i at column 0. Rows 0 and 1 are cut, row 2 is the first full one,
// and row 3 starts at column 1, so it gives zero.
TEST_F(ConvolveFixture, ImpulseAtTheEndsUsesTheCutTemplates) {
    const int n = 8;
    for (int i = 0; i < n; ++i) input[i] = i == 0 ? 1.0f : 0.0f;
    convolve->ConvolveProcess(n, input, output);
    EXPECT_EQ(sixDecimals(output[0]), "1.297771");
    EXPECT_EQ(sixDecimals(output[1]), "-0.140028");
    EXPECT_EQ(sixDecimals(output[2]), "-0.981980");
    EXPECT_EQ(output[3], 0.0f);
}

TEST_F(ConvolveFixture, ShortOrMissingLinesStopHere) {
    struct Case {
        int n;
        bool nullInput;
    };
    // The cases share one filter object, so the zero counters also show that nothing built up over
    // earlier refusals. The null case has a valid length and must still be refused before the
    // matrix is built.
    const Case cases[] = {{6, false}, {7, false}, {0, false}, {-1, false}, {8, true}};
    for (int i = 0; i < 8; ++i) input[i] = static_cast<float>(i % 3);
    for (const Case& c : cases) {
        convolve->push(c.n, 0, false, c.nullInput ? nullptr : input);
        EXPECT_EQ(convolve->GetMatrixLength(), 0) << c.n;
        EXPECT_EQ(convolve->GetPeakFinder().GetForwardedLines(), 0u) << c.n;
        for (int i = 0; i < DspConvolve::kMaxSamples; ++i) {
            ASSERT_EQ(convolve->GetOutput()[i], 0.0f) << c.n << " " << i;
        }
    }
    convolve->push(8, 0, false, input);
    EXPECT_EQ(convolve->GetMatrixLength(), 8);
    EXPECT_EQ(convolve->GetPeakFinder().GetForwardedLines(), 1u);
    // The first three samples are 0, 1 and 2, so row 0 gives -0.162221 - 2.271100, about -2.43.
    EXPECT_NE(convolve->GetOutput()[0], 0.0f);
}

TEST_F(ConvolveFixture, LengthChangeRebuildsTheMatrixBeforeFiltering) {
    // At n = 8 row 7 is the cut end row; at n = 10 it is a full row.
    for (int i = 0; i < 10; ++i) input[i] = i == 7 ? 1.0f : 0.0f;
    convolve->push(8, 1, true, input);
    EXPECT_EQ(sixDecimals(convolve->GetOutput()[7]), "1.297771");
    expectRows(8);

    convolve->push(10, 1, true, input);
    EXPECT_EQ(convolve->GetMatrixLength(), 10);
    EXPECT_EQ(sixDecimals(convolve->GetOutput()[7]), "1.745743");
    // Row 5 is two rows from the impulse and takes the outer weight of its full window.
    EXPECT_EQ(sixDecimals(convolve->GetOutput()[5]), "-0.981980");
    EXPECT_EQ(sixDecimals(convolve->GetOutput()[9]), "-1.135550");  // row 9 is now the end row
    expectRows(10);

    // Going back to the shorter length shows that shrinking rebuilds the end rows as well as
    // growing does.
    convolve->push(8, 1, true, input);
    EXPECT_EQ(convolve->GetMatrixLength(), 8);
    EXPECT_EQ(sixDecimals(convolve->GetOutput()[7]), "1.297771");
    expectRows(8);
}

TEST_F(ConvolveFixture, LinesLongerThan128AreCut) {
    for (int i = 0; i < 150; ++i) input[i] = 1.0f;
    convolve->push(150, 0, false, input);
    EXPECT_EQ(convolve->GetMatrixLength(), 128);
    EXPECT_EQ(convolve->GetPeakFinder().GetForwardedLines(), 1u);
}

TEST(DspConvolveClamp, LimitsToTheRange) {
    struct Case {
        int value, low, high, expected;
    };
    const Case cases[] = {
        {-5, 0, 128, 0}, {0, 0, 128, 0}, {64, 0, 128, 64}, {128, 0, 128, 128}, {129, 0, 128, 128}};
    for (const Case& c : cases) {
        EXPECT_EQ(DspConvolve::CLAMP(c.value, c.low, c.high), c.expected) << c.value;
    }
}

}  // namespace

namespace {

// Filtering a line onto itself: every row reads the rows before it already
// filtered, exactly as stepping through the rows in place does, whatever the
// length (the interior rows then cannot take the vectorised path).
TEST_F(ConvolveFixture, InPlaceFilteringReadsTheRowsAlreadyWritten) {
    for (int n : {8, 9, 40, 128}) {
        float line[DspConvolve::kMaxSamples];
        float reference[DspConvolve::kMaxSamples];
        for (int i = 0; i < n; ++i)
            line[i] = reference[i] = static_cast<float>((i * 37) % 11) - 4.0f;
        convolve->ConvolveInit(n);
        // Rows must run upwards: row i reads up to two earlier entries, which by then hold
        // filtered values.
        for (int i = 0; i < n; ++i) reference[i] = convolve->ConvolveStep(n, i, reference);
        convolve->ConvolveProcess(n, line, line);
        for (int i = 0; i < n; ++i) EXPECT_EQ(line[i], reference[i]) << "n " << n << " row " << i;
        // ...which differs from filtering a copy (the fault the branch avoids).
        float copy[DspConvolve::kMaxSamples];
        // The samples are generated again because line now holds the filtered result.
        for (int i = 0; i < n; ++i) copy[i] = static_cast<float>((i * 37) % 11) - 4.0f;
        convolve->ConvolveProcess(n, copy, output);
        bool differs = false;
        // Row 0 reads no filtered value and comes out the same either way, so one differing row is
        // enough.
        for (int i = 0; i < n; ++i) differs = differs || output[i] != line[i];
        EXPECT_TRUE(differs) << "n " << n;
    }
}

}  // namespace
