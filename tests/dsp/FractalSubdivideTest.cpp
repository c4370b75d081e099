// Fractal subdivision: bounds, the order of its draws, and the sample pool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <vector>

#include "dsp/CFractalSubdivide.h"
#include "dsp/CISamplePool.h"

namespace {

// A generator that hands out scripted draws and counts them; R() = 2 (r / 2^31 - 0.5).
struct Script {
    std::deque<int> draws;
    int used = 0;
    int next() {
        ++used;
        if (draws.empty()) return 1 << 30;  // R = 0
        const int r = draws.front();
        draws.pop_front();
        return r;
    }
};

constexpr int kMinusOne = 0;       // R = -1
constexpr int kZero = 1 << 30;     // R = 0
constexpr int kHalf = 3 << 29;     // R = 0.5
constexpr int kQuarter = 5 << 28;  // R = 0.25

TEST(FractalSubdivide, MoreThan65536ValuesAreLeftUntouched) {
    Script script;
    CFractalSubdivide fractal([&] { return script.next(); });
    std::vector<float> data(65537, 0.3f);
    fractal.apply(data.data(), 0.0f, 1.0f, 65537);
    EXPECT_EQ(script.used, 0);
    for (float v : data) ASSERT_EQ(v, 0.3f);
}

TEST(FractalSubdivide, MidpointsAreDrawnDepthFirst) {
    // r1 = 0 (roughness 0.7), r2 = -1 (no ramp: the caller's values stay), then the
    // midpoints of 0..4 in the order 2, 1, 3.
    Script script{{kZero, kMinusOne, kHalf, kQuarter, kMinusOne}};
    CFractalSubdivide fractal([&] { return script.next(); });
    float data[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    fractal.apply(data, 0.0f, 2.0f, 5);
    EXPECT_EQ(script.used, 5);
    // A0 = 1, A1 = 0.7: data[2] = 0.5, data[1] = 0.25 + 0.7 x 0.25, data[3] = 0.25 - 0.7.
    const float raw[5] = {0.0f, 0.425f, 0.5f, -0.45f, 0.0f};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(data[i], std::fabs(raw[i]) / 0.5f, 1e-5f) << i;
}

TEST(FractalSubdivide, ShortArrays) {
    // n = 1: the ramp alone, normalised to 1.
    Script one{{kHalf, kZero}};
    float single = 0.0f;
    CFractalSubdivide([&] { return one.next(); }).apply(&single, 0.0f, 1.0f, 1);
    EXPECT_EQ(one.used, 2);
    EXPECT_FLOAT_EQ(single, 1.0f);
    // n = 2: no midpoint; the ramp |1.5 - i/2| gives 1.5 and 1.0 before normalising.
    Script two{{kHalf, kZero}};
    float pair[2] = {};
    CFractalSubdivide([&] { return two.next(); }).apply(pair, 0.0f, 1.0f, 2);
    EXPECT_EQ(two.used, 2);
    EXPECT_FLOAT_EQ(pair[0], 1.0f);
    EXPECT_FLOAT_EQ(pair[1], 1.0f / 1.5f);
    // All zeros stay zeros: the normalisation does not divide by 0.
    Script zeros{{kZero, kMinusOne}};
    float flat[9] = {};
    CFractalSubdivide([&] { return zeros.next(); }).apply(flat, 0.0f, 0.0f, 9);
    for (float v : flat) EXPECT_EQ(v, 0.0f);
}

TEST(FractalSubdivide, ResultsLieInZeroToOneWithPeakOne) {
    std::srand(11);
    for (int n : {80, 128, 40000}) {
        std::vector<float> data(static_cast<size_t>(n), 0.0f);
        CFractalSubdivide fractal;
        fractal.apply(data.data(), 0.0f, 127.0f, n);
        float peak = 0.0f;
        for (float v : data) {
            ASSERT_GE(v, 0.0f);
            ASSERT_LE(v, 1.0f);
            peak = std::max(peak, v);
        }
        EXPECT_FLOAT_EQ(peak, 1.0f) << n;
    }
}

TEST(SamplePool, StartsEmpty) {
    EXPECT_EQ(giSamplePool.size(), 0u);
}

}  // namespace
