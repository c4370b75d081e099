// Second-order sections with coefficient glides.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/CIIR2Order.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

void runTicks(CIIR2Order& f, int n) {
    for (int i = 0; i < n; ++i) f.tick(0.0f);
}

TEST(CIIR2Order, NewSectionPassesTheInput) {
    CIIR2Order f;
    EXPECT_EQ(f.tick(0.7f), 0.7f);
    EXPECT_EQ(f.tick(-0.2f), -0.2f);
    EXPECT_EQ(f.glide, 0.03125);
}

TEST(CIIR2Order, PoleTargetsAreReachedInThirtyTwoTicks) {
    CIIR2Order f;
    const float r = 0.95f, angle = 2.0f;
    f.setPole(0.5f, angle, r);
    runTicks(f, 16);
    EXPECT_NEAR(f.a1, 0.5 * 2.0 * r * std::cos(angle), 1e-9);  // halfway
    runTicks(f, 16);
    EXPECT_NEAR(f.a1, 2.0 * r * std::cos(angle), 1e-12);
    EXPECT_NEAR(f.a2, double(r) * r, 1e-12);
    EXPECT_NEAR(f.b2, -r, 1e-12);
    EXPECT_NEAR(f.gain, (1.0 - 0.98 * r * r) * 0.5, 1e-12);
}

// Without a new setting the increments used to be added on every tick for ever, walking the
// poles out of the unit circle. The glide stops on its target.
TEST(CIIR2Order, GlideStopsAtItsTarget) {
    CIIR2Order f;
    f.setPole(1.0f, 1.0f, 0.99f);
    runTicks(f, 32);
    const double a1 = f.a1, a2 = f.a2, gain = f.gain;
    runTicks(f, 10000);
    EXPECT_EQ(f.a1, a1);
    EXPECT_EQ(f.a2, a2);
    EXPECT_EQ(f.gain, gain);
    // And a ringing section decays instead of blowing up.
    f.tick(1.0f);
    float y = 0.0f;
    for (int i = 0; i < 20000; ++i) y = f.tick(0.0f);
    EXPECT_LT(std::fabs(y), 1e-3f);
}

TEST(CIIR2Order, ResonatorPeaksAtItsPoleAngle) {
    // setPole takes pi - angle; the resonance sits at angle.
    CIIR2Order f;
    const double w = 0.3;
    f.setPole(1.0f, static_cast<float>(kPi - w), 0.99f);
    runTicks(f, 32);
    auto level = [&f](double freq) {
        CIIR2Order g = f;
        g.s1 = g.s2 = 0.0;
        double peak = 0.0;
        for (int i = 0; i < 6000; ++i) {
            const float y = g.tick(static_cast<float>(std::sin(freq * i)));
            if (i > 3000) peak = std::fmax(peak, std::fabs(y));
        }
        return peak;
    };
    EXPECT_GT(level(w), 5.0 * level(w * 0.5));
    EXPECT_GT(level(w), 5.0 * level(w * 2.0));
}

TEST(CIIR2Order, NotchCancelsItsFrequency) {
    CIIR2Order f;
    const double w = 0.5;
    f.setNotch(123.0f, static_cast<float>(w), 0.9f);
    runTicks(f, 32);
    double peak = 0.0;
    for (int i = 0; i < 8000; ++i) {
        const float y = f.tick(static_cast<float>(std::sin(w * i)));
        if (i > 4000) peak = std::fmax(peak, std::fabs(y));
    }
    EXPECT_LT(peak, 0.02);
    EXPECT_EQ(f.gain, 1.0);  // the notch leaves the input gain alone
}

TEST(CIIR2Order, NotchWithRadiusFromPoint999IsTransparent) {
    CIIR2Order f;
    f.setPole(1.0f, 1.0f, 0.5f);
    runTicks(f, 32);
    f.setNotch(0.0f, 1.0f, 0.999f);
    runTicks(f, 32);
    f.s1 = f.s2 = 0.0;
    const double gain = f.gain;
    for (float x : {0.3f, -1.0f, 0.77f}) EXPECT_FLOAT_EQ(f.tick(x), static_cast<float>(x * gain));
}

}  // namespace
