// The segment-table builders every table class shares.
#include <gtest/gtest.h>

#include <vector>

#include "dsp/CTLBase.h"

namespace {

// A pair is slope then intercept, and x is the absolute input, not the distance from the start of
// the pair. The caller must pick the pair that covers x.
float readAt(const std::vector<float>& t, int pair, float x) {
    return t[2 * pair] * x + t[2 * pair + 1];
}

TEST(CTLBase, MakeIPTableHasConstantEndsAndLinesBetween) {
    std::vector<int> order;
    std::vector<float> t(2 * 8);
    CTLBase::MakeIPTable(
        [&order](float x, int i) {
            order.push_back(i);
            return x * x;
        },
        t.data(), 8, -2.0f, 0.5f);
    // Eight pairs need nine points, asked for once each in rising order.
    for (int i = 0; i <= 8; ++i) EXPECT_EQ(order[i], i);
    EXPECT_EQ(order.size(), 9u);
    // Pair 0: the constant y_0 = 4; pair 7: the constant y_8 = (-2 + 4)^2 = 4.
    EXPECT_EQ(t[0], 0.0f);
    EXPECT_EQ(t[1], 4.0f);
    EXPECT_EQ(t[14], 0.0f);
    EXPECT_EQ(t[15], 4.0f);
    // Pair 3 covers -0.5..0: the line through 0.25 and 0.
    EXPECT_FLOAT_EQ(readAt(t, 3, -0.5f), 0.25f);
    // The square itself would be 0.0625 here. The chord from 0.25 to 0 gives 0.125, which shows
    // that the pair is a line between its end points.
    EXPECT_FLOAT_EQ(readAt(t, 3, -0.25f), 0.125f);
    EXPECT_NEAR(readAt(t, 3, 0.0f), 0.0f, 1e-7f);
}

TEST(CTLBase, MakeIPTable2DrawsEveryPairAndCanHoldRises) {
    // Choosing by index instead of x puts the rise exactly between points 1 and 2, whatever
    // rounding x has.
    auto step = [](float, int i) { return i < 2 ? 0.0f : 1.0f; };
    std::vector<float> smooth(2 * 4), held(2 * 4);
    CTLBase::MakeIPTable2(step, smooth.data(), 4, 0.0f, 10.0f, true);
    CTLBase::MakeIPTable2(step, held.data(), 4, 0.0f, 10.0f, false);
    // Pair 0 is a line here (0 -> 0), pair 1 the rise 0 -> 1 over 10..20.
    EXPECT_FLOAT_EQ(readAt(smooth, 1, 15.0f), 0.5f);
    // With the last argument false, the rising pair keeps its left value of 0 at the midpoint,
    // where the smooth table reads 0.5.
    EXPECT_FLOAT_EQ(readAt(held, 1, 15.0f), 0.0f);
    EXPECT_FLOAT_EQ(readAt(smooth, 3, 35.0f), 1.0f);
}

TEST(CTLBase, MakeIPTableFastWrapsTheLastPair) {
    const float values[4] = {0.0f, 1.0f, 0.5f, -1.0f};
    std::vector<float> t(8);
    // Only four values exist for four pairs, so the last pair must end on values[0].
    CTLBase::MakeIPTableFast(values, t.data(), 4, 0.0f, 65536.0f, true);
    EXPECT_NEAR(readAt(t, 0, 32768.0f), 0.5f, 1e-6f);
    EXPECT_NEAR(readAt(t, 2, 2.0f * 65536.0f), 0.5f, 1e-6f);
    EXPECT_NEAR(readAt(t, 3, 3.5f * 65536.0f), -0.5f, 1e-6f);  // halfway from -1 back to 0
    EXPECT_NEAR(readAt(t, 3, 4.0f * 65536.0f), 0.0f, 1e-6f);
}

}  // namespace
