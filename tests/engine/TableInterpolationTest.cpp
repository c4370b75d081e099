// Pair-table reading at a control value, and the saturating float-to-int conversion under it.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/FloatToInt.h"
#include "engine/TableInterpolation.h"

namespace {

TEST(FloatToInt, TruncatesInRangeAndSaturatesOutside) {
    EXPECT_EQ(morv::truncToInt(2.9f), 2);
    EXPECT_EQ(morv::truncToInt(-2.9f), -2);
    EXPECT_EQ(morv::truncToInt(1e20f), INT_MAX);
    EXPECT_EQ(morv::truncToInt(-1e20f), INT_MIN);
    EXPECT_EQ(morv::truncToInt(std::numeric_limits<float>::infinity()), INT_MAX);
    EXPECT_EQ(morv::truncToInt(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(morv::truncToInt(-2147483648.0), INT_MIN);
    EXPECT_EQ(morv::truncToInt(2147483646.9), 2147483646);
    EXPECT_EQ(morv::truncToInt(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(morv::truncToIndex(5000.0f, 0, 1023), 1023);
    EXPECT_EQ(morv::truncToIndex(-0.5f, 0, 1023), 0);
}

// A table whose pair k is the line value = 1000 k + (scaled input): each pair tells which
// one was read.
std::vector<float> markedTable(int pairs) {
    std::vector<float> t(2 * pairs);
    for (int k = 0; k < pairs; ++k) {
        t[2 * k] = 1.0f;
        t[2 * k + 1] = 1000.0f * k;
    }
    return t;
}

struct Case {
    float (*read)(const float*, float);
    float scale;
    int pairs;
};

class TableInterpolation : public ::testing::TestWithParam<Case> {};

TEST_P(TableInterpolation, PicksThePairOfTheScaledInputAndHoldsTheEnds) {
    const Case& c = GetParam();
    const std::vector<float> t = markedTable(c.pairs);
    const float x = 37.25f / c.scale;
    EXPECT_FLOAT_EQ(c.read(t.data(), x), 1000.0f * 37 + 37.25f);
    // Below 0: pair 0, continued along its line.
    EXPECT_FLOAT_EQ(c.read(t.data(), -1.0f), -c.scale);
    // Past the end: the last pair.
    const float far = 10.0f * c.pairs / c.scale;
    EXPECT_FLOAT_EQ(c.read(t.data(), far), 1000.0f * (c.pairs - 1) + c.scale * far);
    // Huge or NaN inputs pick a pair inside the table (no wild index).
    EXPECT_TRUE(std::isfinite(c.read(t.data(), 1e30f)));
    EXPECT_TRUE(std::isnan(c.read(t.data(), std::numeric_limits<float>::quiet_NaN())));
}

INSTANTIATE_TEST_SUITE_P(Scales, TableInterpolation,
                         ::testing::Values(Case{_TableInterpolation512, 512.0f, 1024},
                                           Case{_TableInterpolation1024, 1024.0f, 1024},
                                           Case{_TableInterpolation4096, 4096.0f, 4096}));

}  // namespace
