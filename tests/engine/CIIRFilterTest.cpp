// The four sixth-order low-pass sets: unity DC gain and their -3 dB points.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "engine/CIIRFilter.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// |H| at frequency f (a fraction of the tick rate): binomial numerator over the feedback.
double magnitude(const CIIRFilter& f, double fraction) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * fraction);
    const double num[7] = {1, 6, 15, 20, 15, 6, 1};
    const double fb[6] = {f.b5, f.b4, f.b3, f.b2, f.b1, f.b0};  // y[n-1] .. y[n-6]
    std::complex<double> n = 0, d = 1, zk = 1;
    for (int k = 0; k < 7; ++k) {
        n += num[k] * zk;
        if (k > 0) d -= fb[k - 1] * zk;
        zk *= z1;
    }
    return f.gain * std::abs(n / d);
}

struct SetCase {
    int set;
    double corner;  // -3 dB point as a fraction of the rate
};

class CIIRFilterSet : public ::testing::TestWithParam<SetCase> {};

TEST_P(CIIRFilterSet, UnityDcGainAndCorner) {
    CIIRFilter f;
    f.init(GetParam().set);
    EXPECT_NEAR(magnitude(f, 0.0), 1.0, 0.005);
    EXPECT_NEAR(20.0 * std::log10(magnitude(f, GetParam().corner)), -3.0, 0.5);
    // Sixth order: an octave above the corner is far down.
    EXPECT_LT(20.0 * std::log10(magnitude(f, 2.0 * GetParam().corner)), -30.0);
}

INSTANTIATE_TEST_SUITE_P(Sets, CIIRFilterSet,
                         ::testing::Values(SetCase{0, 0.111}, SetCase{1, 0.078}, SetCase{2, 0.039},
                                           SetCase{3, 0.0195}));

TEST(CIIRFilter, TickSettlesOnTheInputAtDc) {
    CIIRFilter f;
    f.init(1);
    float y = 0.0f;
    for (int i = 0; i < 4000; ++i) y = f.tick(1.0f);
    EXPECT_NEAR(y, 1.0f, 0.005f);
}

TEST(CIIRFilter, TickMatchesTheResponseForASine) {
    CIIRFilter f;
    f.init(0);
    const double fraction = 0.05;
    double peak = 0.0;
    for (int i = 0; i < 8000; ++i) {
        const float y = f.tick(static_cast<float>(std::sin(2.0 * kPi * fraction * i)));
        if (i > 4000) peak = std::fmax(peak, std::fabs(y));
    }
    EXPECT_NEAR(peak, magnitude(f, fraction), 0.01);
}

TEST(CIIRFilter, SetOutsideTheTableOnlyClearsHistories) {
    CIIRFilter f;
    f.init(2);
    for (int i = 0; i < 10; ++i) f.tick(1.0f);
    const double gain = f.gain, b3 = f.b3;
    f.init(4);
    EXPECT_EQ(f.gain, gain);
    EXPECT_EQ(f.b3, b3);
    for (int k = 0; k < 7; ++k) EXPECT_EQ(f.xv[k] + f.yv[k], 0.0);
    f.init(-1);
    EXPECT_EQ(f.gain, gain);
}

}  // namespace
