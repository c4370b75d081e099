// The voice filters' table reads: the branch-free pair index must hold every number (NaN, the
// infinities, huge values) to the table as the plain compare-and-select form does, and the
// two-lane read of the ladder's coefficient tables must give each table, bit for bit, what a
// read of that table alone gives, and so must the ladder's three reads at one index (one
// control, or four as lanes), its saturation curve read in four lanes and the shaper's curve
// read (one value, or four as lanes).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/CTLParameter.h"
#include "engine/FilterTransfer.h"
#include "engine/FloatToInt.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

int plainPairIndex(float x, float lo, float hi) {
    const float held = x > lo ? x : lo;
    return static_cast<int>(held < hi ? held : hi);
}

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The shaper step's curve read in its plain form: truncate 2048 y, hold the top pair (4094)
// from 2046 up with the value 2046, and the first pair below with the value -2048.
float plainShaperCurve(const float* curve, float y) {
    const int i = morv::truncToInt(2048.0f * y);
    float u;
    int k;
    if (i > 2045) {
        u = 2046.0f;
        k = 4094;
    } else {
        u = 2048.0f * y;
        k = i + 2048;
    }
    if (k < 0) {
        u = -2048.0f;
        k = 0;
    }
    return u * curve[2 * k] + curve[2 * k + 1];
}

TEST(FilterTransfer, PairIndexHoldsEveryNumberAsTheCompareAndSelectForm) {
    struct Bounds {
        float lo, hi;
    };
    // The saturation curve's range and the transfer tables' ranges.
    const Bounds bounds[] = {{-2048.0f, 2047.0f}, {0.0f, 4095.0f}, {0.0f, 1023.0f}};
    const float special[] = {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                             kInf, -kInf, 3e38f, -3e38f, 0.0f, -0.0f,
                             std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
                             0.999f, -0.5f, -1.0f, 1e-30f};
    for (const Bounds& b : bounds) {
        for (float x : special) EXPECT_EQ(morv::filter::pairIndex(x, b.lo, b.hi), plainPairIndex(x, b.lo, b.hi)) << x;
        for (float edge : {b.lo, b.hi}) {
            for (float x : {edge, std::nextafter(edge, -kInf), std::nextafter(edge, kInf), edge - 0.5f, edge + 0.5f})
                EXPECT_EQ(morv::filter::pairIndex(x, b.lo, b.hi), plainPairIndex(x, b.lo, b.hi)) << x;
        }
    }
}

TEST(FilterTransfer, TwoTablesReadTogetherGiveWhatEachGivesAlone) {
    // The ladder's own tables, and a fixture whose lines have both signs, zero and huge slopes
    // so that the lanes cannot hide a swapped slope or intercept.
    std::vector<sSegment> fixtureA(4096), fixtureB(4096);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    for (int k = 0; k < 4096; ++k) {
        fixtureA[k] = {value(rng), k % 7 == 0 ? -0.0f : value(rng)};
        fixtureB[k] = {k % 5 == 0 ? 1e30f : value(rng), value(rng)};
    }
    struct Tables {
        const sSegment *a, *b;
    };
    const Tables tables[] = {{TLParameter.table(CTLParameter::Table::LP6dBCutoffToA),
                              TLParameter.table(CTLParameter::Table::LP6dBCutoffToB)},
                             {fixtureA.data(), fixtureB.data()}};
    std::vector<double> controls = {0.0, -0.0, 0.5, 1.0, 1.5, -0.25, 1e-310, -1e-310, 1e300, -1e300,
                                    std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::quiet_NaN(), 4095.0 / 4096.0, 1.0 / 4096.0};
    std::uniform_real_distribution<double> control(-0.1, 1.1);
    for (int n = 0; n < 2000; ++n) controls.push_back(control(rng));
    for (const Tables& t : tables) {
        for (double c : controls) {
            float a = 0.0f, b = 0.0f;
            morv::filter::transferPair(t.a, t.b, 4096, c, a, b);
            EXPECT_TRUE(sameBits(a, morv::filter::transfer(t.a, 4096, c))) << c;
            EXPECT_TRUE(sameBits(b, morv::filter::transfer(t.b, 4096, c))) << c;
        }
    }
}

// The ladder reaches its tables from the A table's pointer: a table set laid out otherwise
// would have it read the wrong tables.
TEST(FilterTransfer, TheLadderTablesLieWhereTheLadderLooksForThem) {
    using T = CTLParameter::Table;
    const sSegment* a = TLParameter.table(T::LP6dBCutoffToA);
    EXPECT_EQ(TLParameter.table(T::LP6dBCutoffToB) - a, morv::filter::kLadderB);
    EXPECT_EQ(TLParameter.table(T::CutoffToReson18cc) - a, morv::filter::kLadderReson18cc);
    EXPECT_EQ(TLParameter.table(T::CutoffToReson24cc) - a, morv::filter::kLadderReson24cc);
    EXPECT_EQ(CTLParameter::size(T::LP6dBCutoffToB), 4096);
}

// The ladder's three reads share one index: the 1024-pair table's pair is taken from the
// 4096-pair one. Each value must be, bit for bit, what a read of its table alone gives, at the
// table ends, across every pair boundary and for controls that overflow, underflow or are NaN.
TEST(FilterTransfer, TheLadderReadsGiveWhatEachTableGivesAlone) {
    std::vector<sSegment> fixtureR(1024), fixtureA(4096), fixtureB(4096);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    // Denormal, infinite and huge entries in both places of both coefficient tables, so that
    // the two tables' pairs, read and widened together, cannot trade a slope for an intercept or
    // one table's entry for the other's.
    const float odd[] = {std::numeric_limits<float>::denorm_min(),
                         -std::numeric_limits<float>::denorm_min(),
                         kInf,
                         -kInf,
                         3e38f,
                         -3e38f,
                         1e-40f};
    const auto entry = [&](int k, int every) { return k % every == 0 ? odd[(k / every) % 7] : value(rng); };
    for (int k = 0; k < 1024; ++k) fixtureR[k] = {value(rng), k % 3 == 0 ? -0.0f : value(rng)};
    for (int k = 0; k < 4096; ++k) {
        fixtureA[k] = {entry(k, 11), entry(k, 13)};
        fixtureB[k] = {entry(k, 17), k % 5 == 0 ? -0.0f : entry(k, 19)};
    }
    struct Tables {
        const sSegment *reson, *a, *b;
    };
    const Tables tables[] = {{TLParameter.table(CTLParameter::Table::CutoffToReson24cc),
                              TLParameter.table(CTLParameter::Table::LP6dBCutoffToA),
                              TLParameter.table(CTLParameter::Table::LP6dBCutoffToB)},
                             {TLParameter.table(CTLParameter::Table::CutoffToReson18cc),
                              TLParameter.table(CTLParameter::Table::LP6dBCutoffToA),
                              TLParameter.table(CTLParameter::Table::LP6dBCutoffToB)},
                             {fixtureR.data(), fixtureA.data(), fixtureB.data()}};
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> controls = {0.0, -0.0, 1.0, -1.0, 1e-310, -1e-310, 1e-45, 1e300, -1e300, inf, -inf,
                                    std::numeric_limits<double>::quiet_NaN(), 8.5e34, 2.1e35, 3e38 / 1024,
                                    1023.75 / 1024, 4095.0 / 4096.0, 4095.5 / 4096.0};
    // Every pair boundary of the finer table and the numbers on either side of it.
    for (int k = 0; k <= 4097; ++k) {
        const double c = k / 4096.0;
        controls.insert(controls.end(), {c, std::nextafter(c, -inf), std::nextafter(c, inf)});
    }
    std::uniform_real_distribution<double> control(-0.1, 1.1);
    for (int n = 0; n < 2000; ++n) controls.push_back(control(rng));
    for (const Tables& t : tables) {
        for (double c : controls) {
            float reson = 0.0f, a = 0.0f, b = 0.0f;
            morv::filter::transferLadder(t.reson, t.a, t.b, c, reson, a, b);
            EXPECT_TRUE(sameBits(reson, morv::filter::transfer(t.reson, 1024, c))) << c;
            EXPECT_TRUE(sameBits(a, morv::filter::transfer(t.a, 4096, c))) << c;
            EXPECT_TRUE(sameBits(b, morv::filter::transfer(t.b, 4096, c))) << c;
        }
        // Four controls at once (every control in every lane, as the window slides): each lane
        // what the reads of its control give alone.
        for (size_t n = 0; n + 4 <= controls.size(); ++n) {
            const morv::filter::DoubleLanes c = {controls[n], controls[n + 1], controls[n + 2], controls[n + 3]};
            morv::filter::FloatLanes reson, a, b;
            morv::filter::transferLadderQuad(t.reson, t.a, t.b, c, reson, a, b);
            for (int g = 0; g < 4; ++g) {
                float r1 = 0.0f, a1 = 0.0f, b1 = 0.0f;
                morv::filter::transferLadder(t.reson, t.a, t.b, controls[n + g], r1, a1, b1);
                ASSERT_TRUE(sameBits(reson[g], r1) && sameBits(a[g], a1) && sameBits(b[g], b1))
                    << controls[n + g] << " in lane " << g;
            }
        }
    }
}

// The cutoff's shift by the input: left out where the shift is at most 1e-9 (or not a number),
// kept as 0.2 * shift * input beyond; two lanes and four lanes give each lane the one-at-a-time
// term, and a block whose shift and steps stay within half the limit never reaches it.
TEST(FilterTransfer, ANegligibleShiftLeavesTheCutoffAsItIs) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float limit = morv::filter::kNegligibleShift;
    EXPECT_EQ(morv::filter::shiftTerm(limit, 64.0f), 0.0);
    EXPECT_EQ(morv::filter::shiftTerm(-limit, nan), 0.0);
    EXPECT_EQ(morv::filter::shiftTerm(1e-12f, kInf), 0.0);
    EXPECT_EQ(morv::filter::shiftTerm(nan, 1.0f), 0.0);
    const float above = std::nextafter(limit, 1.0f);
    EXPECT_EQ(morv::filter::shiftTerm(above, 3.0f), 0.2 * above * 3.0f);
    EXPECT_EQ(morv::filter::shiftTerm(-0.5f, 0.25f), 0.2 * -0.5f * 0.25f);

    const float shifts[] = {0.0f, -0.0f, limit, -limit, above, -above, 1e-12f, 0.3f, -2.0f, nan, kInf};
    const float inputs[] = {1.0f, -1.0f, 0.0f, 64.0f, -64.0f, nan, kInf, 1e-30f};
    for (const float shift : shifts) {
        for (size_t n = 0; n + 4 <= std::size(inputs); ++n) {
            const morv::filter::FloatLanes s = {shift, -shift, shift, 0.5f * shift};
            const morv::filter::FloatLanes x = {inputs[n], inputs[n + 1], inputs[n + 2], inputs[n + 3]};
            morv::filter::DoubleLanes quad;
            morv::filter::shiftTermQuad(s, x, quad);
            double pair[2];
            _mm_storeu_pd(pair, morv::filter::shiftTermLanes(_mm_setr_ps(s[0], s[1], 0.0f, 0.0f),
                                                             _mm_setr_ps(x[0], x[1], 0.0f, 0.0f)));
            for (int g = 0; g < 4; ++g) {
                const double one = morv::filter::shiftTerm(s[g], x[g]);
                ASSERT_EQ(std::memcmp(&quad[g], &one, sizeof one), 0) << shift << " lane " << g;
                if (g < 2) ASSERT_EQ(std::memcmp(&pair[g], &one, sizeof one), 0) << shift << " lane " << g;
            }
        }
    }

    // Shifts and steps of the four lanes, and whether the block stays negligible.
    const struct {
        float shift[4], step[4];
        bool negligible;
    } blocks[] = {
        {{1e-12f, -1e-12f, 0.0f, 0.0f}, {1e-20f, 0.0f, -1e-20f, 0.0f}, true},
        {{0.25e-9f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.5e-11f}, true},
        {{0.0f, 0.0f, 0.0f, 0.6e-9f}, {}, false},
        {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.2e-10f, 0.0f, 0.0f}, false},
        {{nan, 0.0f, 0.0f, 0.0f}, {}, false},
    };
    for (const auto& b : blocks) {
        morv::filter::FloatLanes shift, step;
        std::memcpy(&shift, b.shift, sizeof shift);
        std::memcpy(&step, b.step, sizeof step);
        EXPECT_EQ(morv::filter::shiftStaysNegligible(shift, step, 32), b.negligible) << b.shift[0] << " " << b.step[1];
    }
}

// The ladder's saturation of four inputs at once: each lane as the ladder step reads the
// curve (the pair index held to -2048..2047, offset into the 4096 pairs), at the curve's ends
// and either side of them, for both zeros, denormals, the infinities, huge values and NaN.
TEST(FilterTransfer, TheLadderSaturatesFourLanesAsOne) {
    std::vector<float> curve(2 * 4096);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    for (float& c : curve) c = value(rng);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> inputs = {0.0f, -0.0f, nan, -nan, kInf, -kInf, 3e38f, -3e38f, 1e-40f, -1e-40f};
    for (float edge : {-2049.0f, -2048.0f, -2047.0f, -1.0f, 1.0f, 2046.0f, 2047.0f, 2048.0f})
        inputs.insert(inputs.end(), {edge, std::nextafter(edge, -kInf), std::nextafter(edge, kInf)});
    std::uniform_real_distribution<float> sample(-2100.0f, 2100.0f);
    for (int n = 0; n < 500; ++n) inputs.push_back(sample(rng));
    for (size_t n = 0; n + 4 <= inputs.size(); ++n) {
        const morv::filter::FloatLanes u = {inputs[n], inputs[n + 1], inputs[n + 2], inputs[n + 3]};
        const morv::filter::FloatLanes e = morv::filter::saturateQuad(curve.data(), u);
        for (int g = 0; g < 4; ++g) {
            const float x = inputs[n + g];
            const std::ptrdiff_t k = morv::filter::pairIndex(x, -2048.0f, 2047.0f) + 2048;
            ASSERT_TRUE(sameBits(e[g], x * curve[2 * k] + curve[2 * k + 1])) << x << " in lane " << g;
        }
    }
}

// The shaper's curve read must give what the shaper step's read gives, bit for bit: at the
// ends of the curve and either side of them, for both zeros, denormals, the infinities, huge
// values and NaN (which reads the middle pair), and for ordinary samples.
TEST(FilterTransfer, TheShaperCurveReadsAsTheShaperStepDoes) {
    std::vector<float> curve(2 * 4096);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    for (float& c : curve) c = value(rng);
    curve[2 * 2048] = 0.25f;  // the middle pair, where NaN reads, apart from the ends
    curve[2 * 2048 + 1] = -0.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> samples = {0.0f, -0.0f, nan, -nan, kInf, -kInf, 3e38f, -3e38f,
                                  std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
                                  1e-30f, -1e-30f, 1.0f, -1.0f, 1e6f, -1e6f, 2147483648.0f / 2048, -2147483648.0f / 2048};
    // Each pair boundary near the ends (2048 y = -2050 ... -2046, 2043 ... 2049) and its neighbours.
    for (float edge = -2050.0f; edge <= 2049.0f; edge += (edge < -2045.0f || edge > 2042.0f) ? 0.5f : 1.0f) {
        const float y = edge / 2048.0f;
        samples.insert(samples.end(), {y, std::nextafter(y, -kInf), std::nextafter(y, kInf)});
    }
    for (int n = 0; n < 2000; ++n) samples.push_back(1.2f * value(rng));
    for (float y : samples) {
        const float expected = plainShaperCurve(curve.data(), y);
        const float got = morv::filter::shaperCurve(curve.data(), y);
        EXPECT_TRUE(sameBits(got, expected)) << y << ": " << got << " instead of " << expected;
    }
    // Four at a time as lanes: every sample in every lane, beside every kind of neighbour.
    for (size_t n = 0; n + 4 <= samples.size(); ++n) {
        float got[4];
        _mm_storeu_ps(got, morv::filter::shaperCurveLanes(curve.data(), _mm_loadu_ps(&samples[n])));
        for (int j = 0; j < 4; ++j) {
            const float y = samples[n + j];
            EXPECT_TRUE(sameBits(got[j], plainShaperCurve(curve.data(), y))) << y << " in lane " << j;
        }
    }
}

}  // namespace
