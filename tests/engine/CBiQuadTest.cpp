// The cookbook designs, checked by their frequency responses rather than their formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "engine/CBiQuad.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kRate = 44100.0f;

// The same bits, except that any NaN matches any NaN (which NaN a sum passes on depends on the
// compiler's operand order).
bool same(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    uint32_t ua, ub;
    std::memcpy(&ua, &a, 4);
    std::memcpy(&ub, &b, 4);
    return ua == ub;
}

double responseDb(const CBiQuad& f, double hz) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * hz / kRate);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> h = (double(f.m_a0) + double(f.m_a1) * z1 + double(f.m_a2) * z2) /
                                   (1.0 + double(f.m_a3) * z1 + double(f.m_a4) * z2);
    return 20.0 * std::log10(std::abs(h));
}

struct DesignCase {
    int type;
    float gainDb, frequency, bandwidth;
    double lowDb, cornerDb, highDb;  // response at 10 Hz, at the corner, at 21 kHz
    double tolerance;
};

class CBiQuadDesign : public ::testing::TestWithParam<DesignCase> {};

TEST_P(CBiQuadDesign, ResponseAtDcCornerAndTop) {
    const DesignCase& c = GetParam();
    CBiQuad f;
    f.SetFilter(c.type, c.gainDb, c.frequency, kRate, c.bandwidth);
    // An expectation of -20 dB or lower means "at least that far down".
    auto check = [&c](double measured, double expected) {
        if (expected <= -20.0)
            EXPECT_LT(measured, expected);
        else
            EXPECT_NEAR(measured, expected, c.tolerance);
    };
    check(responseDb(f, 10.0), c.lowDb);
    check(responseDb(f, c.frequency), c.cornerDb);
    check(responseDb(f, 21000.0), c.highDb);
}

// Bandwidth 1.8999 octaves gives Q = 1/sqrt(2) at 1 kHz, so the low- and high-pass corners
// sit at -3 dB; band-pass peaks at 0 dB; the shelves reach half their gain at the corner.
INSTANTIATE_TEST_SUITE_P(
    Designs, CBiQuadDesign,
    ::testing::Values(DesignCase{CBiQuad::kLowPass, 0.0f, 1000.0f, 1.8999f, 0.0, -3.01, -40.0, 0.2},
                      DesignCase{CBiQuad::kHighPass, 0.0f, 1000.0f, 1.8999f, -70.0, -3.01, 0.0, 0.2},
                      DesignCase{CBiQuad::kBandPass, 0.0f, 1000.0f, 1.0f, -35.0, 0.0, -20.0, 0.05},
                      DesignCase{CBiQuad::kPeak, 6.0f, 1000.0f, 1.0f, 0.0, 6.0, 0.0, 0.05},
                      DesignCase{CBiQuad::kLowShelf, 6.0f, 1000.0f, 0.0f, 6.0, 3.0, 0.0, 0.05},
                      DesignCase{CBiQuad::kHighShelf, 8.5f, 2000.0f, 0.0f, 0.0, 4.25, 8.5, 0.05},
                      DesignCase{CBiQuad::kHighShelf, -11.0f, 500.0f, 0.0f, 0.0, -5.5, -11.0, 0.05}));

TEST(CBiQuad, LowAndHighPassFallAwayFromTheCorner) {
    CBiQuad lp, hp;
    lp.SetFilter(CBiQuad::kLowPass, 0.0f, 1000.0f, kRate, 1.8999f);
    hp.SetFilter(CBiQuad::kHighPass, 0.0f, 1000.0f, kRate, 1.8999f);
    // 12 dB per octave well beyond the corner.
    EXPECT_NEAR(responseDb(hp, 125.0) - responseDb(hp, 62.5), 12.0, 0.5);
    EXPECT_LT(responseDb(lp, 4000.0), -20.0);
}

TEST(CBiQuad, NotchRemovesItsFrequency) {
    CBiQuad f;
    f.SetFilter(CBiQuad::kNotch, 0.0f, 1000.0f, kRate, 1.0f);
    EXPECT_LT(responseDb(f, 1000.0), -80.0);
    EXPECT_NEAR(responseDb(f, 10.0), 0.0, 0.01);
}

TEST(CBiQuad, NewSectionHasEveryCoefficientAtTwo) {
    CBiQuad f;
    for (float c : {f.m_a0, f.m_a1, f.m_a2, f.m_a3, f.m_a4, f.m_a0_i, f.m_a1_i, f.m_a2_i, f.m_a3_i, f.m_a4_i})
        EXPECT_EQ(c, 2.0f);
    EXPECT_EQ(f.m_x1 + f.m_x2 + f.m_y1 + f.m_y2, 0.0f);
}

TEST(CBiQuad, UnknownTypeKeepsTheDesignButStoresTheGain) {
    CBiQuad f;
    f.SetFilter(CBiQuad::kLowPass, 0.0f, 1000.0f, kRate, 1.0f);
    const float b0 = f.m_a0, a2 = f.m_a4;
    f.SetFilter(7, 20.0f, 3000.0f, kRate, 1.0f);
    EXPECT_EQ(f.m_a0, b0);
    EXPECT_EQ(f.m_a4, a2);
    EXPECT_NEAR(f.gain, 3.16227766f, 1e-6);  // 10^(20/40)
}

TEST(CBiQuad, DesignIsCopiedIntoTheTransferArray) {
    CBiQuad f;
    f.SetFilter(CBiQuad::kPeak, 3.0f, 700.0f, kRate, 0.5f);
    const float expected[5] = {f.m_a0, f.m_a1, f.m_a2, f.m_a3, f.m_a4};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(f.coeffTransfer[i], expected[i]);
}

TEST(CBiQuad, TickAndComputeRunDirectFormOne) {
    CBiQuad f;
    f.SetFilter(CBiQuad::kLowPass, 0.0f, 2000.0f, kRate, 1.0f);
    CBiQuad g;
    g.CopyParamFrom(&f);
    const float x[] = {1.0f, -0.5f, 0.25f, 0.0f};
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (float in : x) {
        const float expected = f.m_a0 * in + f.m_a1 * x1 + f.m_a2 * x2 - f.m_a3 * y1 - f.m_a4 * y2;
        EXPECT_FLOAT_EQ(f.tick(in), expected);
        EXPECT_FLOAT_EQ(g.Compute(in), expected + 1e-11f);
        x2 = x1, x1 = in, y2 = y1, y1 = expected;
    }
    f.init();
    EXPECT_EQ(f.m_x1 + f.m_x2 + f.m_y1 + f.m_y2, 0.0f);
}

TEST(CBiQuad, CopyParamFromTakesCoefficientsAndGainNotHistory) {
    CBiQuad a, b;
    a.SetFilter(CBiQuad::kHighShelf, 8.5f, 2000.0f, kRate, 0.0f);
    b.SetFilter(CBiQuad::kLowPass, 0.0f, 500.0f, kRate, 1.0f);
    b.tick(1.0f);
    const float history = b.m_x1;
    b.CopyParamFrom(&a);
    EXPECT_EQ(b.m_a0, a.m_a0);
    EXPECT_EQ(b.m_a4, a.m_a4);
    EXPECT_EQ(b.gain, a.gain);
    EXPECT_EQ(b.m_x1, history);
}

// A corner at or above the Nyquist frequency (or at 0 Hz) divided by sin(w0) = 0 and gave
// NaN or poles outside the unit circle; it is held just inside the band.
TEST(CBiQuad, CornerOutsideTheBandStaysFiniteAndStable) {
    for (float hz : {0.0f, 22050.0f, 30000.0f, -5.0f}) {
        for (int type = CBiQuad::kLowPass; type <= CBiQuad::kHighShelf; ++type) {
            CBiQuad f;
            f.SetFilter(type, 6.0f, hz, kRate, 1.0f);
            for (float c : f.coeffTransfer) ASSERT_TRUE(std::isfinite(c)) << "type " << type << " at " << hz;
            // Poles inside the unit circle: |a2| < 1 and |a1| < 1 + a2.
            EXPECT_LT(std::fabs(f.m_a4), 1.0f + 1e-6f) << "type " << type << " at " << hz;
            EXPECT_LE(std::fabs(f.m_a3), 1.0f + f.m_a4 + 1e-6f) << "type " << type << " at " << hz;
        }
    }
}

// Two sections run side by side against the same two ticked in turn: outputs and histories
// the same to the bit, over signals with signed zeros, denormals, huge values, infinities
// and NaN, and over a block of one sample.
TEST(CBiQuad, PairRunsLikeTwoSectionsTickedInTurn) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<float> x;
    };
    const Case cases[] = {
        {"one", {0.7f}},
        {"signed zeros", {0.0f, -0.0f, -0.0f, 0.0f, -0.0f, -0.0f, -0.0f}},
        {"denormals", {1e-40f, -3e-39f, 1e-45f, 0.0f, -1e-42f, 2e-38f, 1e-44f, -1e-45f}},
        {"huge", {3e38f, -3e38f, 3e38f, 1e38f, -2e38f, 0.5f, 3.4e38f}},
        {"inf and nan", {1.0f, inf, 0.25f, -inf, nan, 0.0f, 1.0f}},
        {"ordinary", {0.1f, 0.9f, -0.4f, 0.33f, -0.77f, 0.5f, 0.01f, -0.02f, 0.6f, 0.0f, 0.2f, -0.9f}},
    };
    for (const Case& c : cases) {
        CBiQuad lowA, highA, lowB, highB;
        lowA.SetFilter(CBiQuad::kHighShelf, -11.0f, 500.0f, kRate, 0.0f);
        highA.SetFilter(CBiQuad::kHighShelf, 8.5f, 2000.0f, kRate, 0.0f);
        lowB.CopyParamFrom(&lowA);
        highB.CopyParamFrom(&highA);
        // Histories that differ between the two sections, with a signed zero among them.
        for (CBiQuad* f : {&lowA, &lowB}) f->m_x1 = 0.3f, f->m_x2 = -0.0f, f->m_y1 = 0.2f, f->m_y2 = -0.1f;
        for (CBiQuad* f : {&highA, &highB}) f->m_x1 = -0.3f, f->m_x2 = 0.5f, f->m_y1 = -0.0f, f->m_y2 = 0.4f;
        float lastLow = 0.0f, lastHigh = 0.0f, expectedLow = 0.0f, expectedHigh = 0.0f;
        CBiQuad::tickPair(lowA, highA, c.x.data(), static_cast<int>(c.x.size()), lastLow, lastHigh);
        for (float x : c.x) expectedLow = lowB.tick(x), expectedHigh = highB.tick(x);
        EXPECT_TRUE(same(lastLow, expectedLow)) << c.name;
        EXPECT_TRUE(same(lastHigh, expectedHigh)) << c.name;
        for (auto [a, b] : {std::pair{&lowA, &lowB}, std::pair{&highA, &highB}}) {
            EXPECT_TRUE(same(a->m_x1, b->m_x1)) << c.name;
            EXPECT_TRUE(same(a->m_x2, b->m_x2)) << c.name;
            EXPECT_TRUE(same(a->m_y1, b->m_y1)) << c.name;
            EXPECT_TRUE(same(a->m_y2, b->m_y2)) << c.name;
        }
    }
}

// Sections with their own designs and histories (so that a lane crossing would show), in pairs
// whose signals are `x`, run side by side by `run`: every section ends as if ticked alone, to
// the bit.
template <int Pairs, typename Run>
void expectSectionsTickedInTurn(const std::vector<float> (&x)[Pairs], const Run& run) {
    constexpr int kSections = 2 * Pairs;
    CBiQuad lanes[kSections], alone[kSections];
    for (int k = 0; k < kSections; ++k) {
        // The tilt's two shelves, and others.
        const float gainDB = k % 2 == 0 ? -11.0f + k : 8.5f - k, corner = 500.0f + 350.0f * static_cast<float>(k);
        lanes[k].SetFilter(CBiQuad::kHighShelf, gainDB, corner, kRate, 0.0f);
        alone[k].CopyParamFrom(&lanes[k]);
        for (CBiQuad* f : {&lanes[k], &alone[k]}) {
            f->m_x1 = 0.1f * static_cast<float>(k) - 0.2f, f->m_x2 = k == 2 ? -0.0f : 0.4f;
            f->m_y1 = -0.3f + 0.2f * static_cast<float>(k), f->m_y2 = 0.05f;
        }
    }
    float last[kSections];
    run(lanes, last);
    for (int k = 0; k < kSections; ++k) {
        float expected = 0.0f;
        for (float in : x[k / 2]) expected = alone[k].tick(in);
        EXPECT_TRUE(same(last[k], expected)) << k;
        EXPECT_TRUE(same(lanes[k].m_x1, alone[k].m_x1)) << k;
        EXPECT_TRUE(same(lanes[k].m_x2, alone[k].m_x2)) << k;
        EXPECT_TRUE(same(lanes[k].m_y1, alone[k].m_y1)) << k;
        EXPECT_TRUE(same(lanes[k].m_y2, alone[k].m_y2)) << k;
    }
}

// Two voices' tilt pairs in four lanes, and four voices' in eight.
TEST(CBiQuad, PairsSideBySideRunLikeSectionsTickedInTurn) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> signals[][2] = {
        {{0.7f}, {-0.2f}},
        {{0.0f, -0.0f, -0.0f, 1e-40f, -3e-39f, 1e-45f, -0.0f},
         {3e38f, -3e38f, 3e38f, 1e38f, -2e38f, 0.5f, 3.4e38f}},
        {{1.0f, inf, 0.25f, -inf, nan, 0.0f, 1.0f}, {0.1f, 0.9f, -0.4f, 0.33f, -0.77f, 0.5f, 0.01f}},
        // Two runs of four and one more: the histories carried from run to run and into the rest.
        {{0.3f, -0.6f, 0.9f, 1e-40f, -0.0f, 0.45f, -1.0f, 2e-38f, 0.2f},
         {-0.8f, 0.15f, 3e38f, -0.25f, 0.6f, -1e-39f, 0.05f, 0.7f, -0.35f}},
    };
    for (const auto& x : signals) {
        const int n = static_cast<int>(x[0].size());
        expectSectionsTickedInTurn<2>(x, [&](CBiQuad (&f)[4], float (&last)[4]) {
            CBiQuad::tickTwoPairs(f[0], f[1], x[0].data(), f[2], f[3], x[1].data(), n, last);
        });
        // The same signals, and then each reversed.
        const std::vector<float> four[4] = {x[0], x[1], {x[0].rbegin(), x[0].rend()}, {x[1].rbegin(), x[1].rend()}};
        expectSectionsTickedInTurn<4>(four, [&](CBiQuad (&f)[8], float (&last)[8]) {
            CBiQuad* const sections[8] = {&f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7]};
            const float* const in[4] = {four[0].data(), four[1].data(), four[2].data(), four[3].data()};
            CBiQuad::tickFourPairs(sections, in, n, last);
        });
    }
}

}  // namespace
