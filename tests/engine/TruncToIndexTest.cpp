// The table-index conversion must give exactly what truncating to int and then holding to the
// table's bounds gives, for every value a voice can produce: the render path relies on it for
// its table reads, and the stored sound must not change with how it is computed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "engine/ControlTickTables.h"
#include "engine/FloatToInt.h"

namespace {

int reference(float x, int lo, int hi) {
    const int k = morv::truncToInt(x);
    return k < lo ? lo : (k > hi ? hi : k);
}

struct Bounds {
    int lo, hi;
};
constexpr Bounds kBounds[] = {{0, 1023}, {0, 4095}, {-2048, 2047}, {0, 510}, {0, 0}, {5, 9}, {-9, -5}};

TEST(TruncToIndex, MatchesTruncateThenHoldAtEdgesAndSpecialValues) {
    const float inf = std::numeric_limits<float>::infinity();
    for (const Bounds& b : kBounds) {
        for (float base : {static_cast<float>(b.lo), static_cast<float>(b.hi), 0.0f}) {
            for (float x : {base, std::nextafter(base, -inf), std::nextafter(base, inf), base - 0.5f,
                            base + 0.5f, base - 1.0f, base + 1.0f, -base}) {
                EXPECT_EQ(morv::truncToIndex(x, b.lo, b.hi), reference(x, b.lo, b.hi))
                    << x << " in " << b.lo << ".." << b.hi;
            }
        }
        for (float x : {inf, -inf, std::numeric_limits<float>::quiet_NaN(), 3e9f, -3e9f, 2147483648.0f,
                        -2147483648.0f, -0.0f, std::numeric_limits<float>::denorm_min()}) {
            EXPECT_EQ(morv::truncToIndex(x, b.lo, b.hi), reference(x, b.lo, b.hi))
                << x << " in " << b.lo << ".." << b.hi;
        }
    }
}

TEST(TruncToIndex, MatchesTruncateThenHoldOverRandomValues) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> wide(-6000.0f, 6000.0f);
    for (const Bounds& b : kBounds) {
        for (int n = 0; n < 20000; ++n) {
            const float x = wide(rng);
            ASSERT_EQ(morv::truncToIndex(x, b.lo, b.hi), reference(x, b.lo, b.hi)) << x;
        }
    }
}

// The control tick's conversion takes the processor's answer in range and the checked one
// outside it; both must agree everywhere, the int limits and their neighbours most of all.
TEST(TruncToIndex, FastTruncationMatchesTheCheckedOne) {
    const float inf = std::numeric_limits<float>::infinity();
    const float limit = 2147483648.0f;
    for (float x : {inf, -inf, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                    limit, -limit, std::nextafter(limit, 0.0f), std::nextafter(-limit, 0.0f),
                    std::nextafter(-limit, -inf), 3e9f, -3e9f, 0.0f, -0.0f, 0.999f, -0.999f, 1.5f, -1.5f,
                    std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
                    16777217.0f, -33554432.5f}) {
        EXPECT_EQ(morv::fastTruncToInt(x), morv::truncToInt(x)) << x;
    }
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> huge(-3e9f, 3e9f);
    for (int n = 0; n < 20000; ++n) {
        const float x = huge(rng);
        ASSERT_EQ(morv::fastTruncToInt(x), morv::truncToInt(x)) << x;
    }
}

}  // namespace
