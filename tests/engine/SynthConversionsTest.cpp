// The conversions shared by the synth's parameters, with the figures they must give.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/SynthConversions.h"

namespace {

namespace conv = morv::conv;
constexpr float s = conv::kSemitone;

TEST(SynthConversions, Switches) {
    EXPECT_FALSE(conv::switchOn(0.5f));
    EXPECT_TRUE(conv::switchOn(0.51f));
    EXPECT_TRUE(conv::switchAtLeast(0.5f));
    EXPECT_FALSE(conv::switchAtLeast(0.49f));
    EXPECT_FALSE(conv::flag(0.0f));
    EXPECT_TRUE(conv::flag(1e-6f));
}

TEST(SynthConversions, IntegersTruncateTowardZeroAndSaturate) {
    EXPECT_EQ(conv::toInt(6.9), 6);
    EXPECT_EQ(conv::toInt(-6.9), -6);
    EXPECT_EQ(conv::toInt(1e30), 1000000000);
    EXPECT_EQ(conv::toInt(-1e30), -1000000000);
    EXPECT_EQ(conv::toInt(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(conv::toUnsigned(-3.0), 0);
    EXPECT_EQ(conv::toSelection(70.0, 0, 64), 64);
    EXPECT_EQ(conv::toSelection(-2.0, 0, 64), 0);
}

TEST(SynthConversions, PhaseAndCoarsePitch) {
    EXPECT_NEAR(conv::phase(0.5f), 1e-12f, 1e-15f);
    EXPECT_FLOAT_EQ(conv::phase(1.0f), 0.99f);
    EXPECT_FLOAT_EQ(conv::phase(0.0f), -0.99f);

    EXPECT_NEAR(conv::coarseSmooth(0.5f), 1e-12f, 1e-15f);
    EXPECT_FLOAT_EQ(conv::coarseSmooth(0.75f), 24 * s);
    EXPECT_NEAR(conv::coarseSmooth(0.7525f), 24.24f * s, 1e-6f);  // not snapped
    EXPECT_FLOAT_EQ(conv::coarseStep(0.7525f), 24 * s);           // snapped
    EXPECT_FLOAT_EQ(conv::coarseStep(1.0f), 48 * s);
    EXPECT_FLOAT_EQ(conv::coarseStep(0.0f), -48 * s);
}

TEST(SynthConversions, FineTuningIsASquareLaw) {
    struct Case {
        float x;
        double cents;
    };
    for (const Case& c :
         {Case{0.0f, -700.0}, Case{0.25f, -175.0}, Case{0.5f, 0.0}, Case{0.75f, 175.0}, Case{1.0f, 700.0}}) {
        EXPECT_NEAR(conv::fineCents(c.x), c.cents, 1e-4) << c.x;
        EXPECT_NEAR(conv::fine(c.x), c.cents * 5.20833e-05 + 1e-12, 1e-8) << c.x;
    }
}

TEST(SynthConversions, RatioPitches) {
    // Adding the coarse ratio multiplies the frequency by n = int(16x) + 1.
    for (float x : {0.0f, 0.25f, 1.0f}) {
        const int n = static_cast<int>(16 * x) + 1;
        EXPECT_NEAR(std::exp2(16.0 * conv::ratioCoarse(x)), n, 1e-4) << x;
    }
    // The fine ratio adds ((n + 1) / n)^x on top.
    EXPECT_NEAR(std::exp2(16.0 * conv::ratioFine(1.0f, 1.0f)), 18.0 / 17.0, 1e-5);
    EXPECT_NEAR(std::exp2(16.0 * conv::ratioFine(0.5f, 0.0f)), std::sqrt(2.0), 1e-5);
}

// A coarse ratio outside 0..1 would ask for the logarithm of 0 or of a negative number.
TEST(SynthConversions, RatioOutsideItsRangeStaysFinite) {
    for (float x : {-1.0f, -0.0625f, 5.0f}) {
        EXPECT_TRUE(std::isfinite(conv::ratioCoarse(x))) << x;
        EXPECT_TRUE(std::isfinite(conv::ratioFine(1.0f, x))) << x;
    }
    EXPECT_EQ(conv::ratioNumber(-1.0f), 1);
    EXPECT_EQ(conv::ratioNumber(5.0f), 17);
}

TEST(SynthConversions, Decibels) {
    EXPECT_FLOAT_EQ(conv::dB(40.0, -10.0, 0.25f), 1.0f);
    EXPECT_FLOAT_EQ(conv::dB(80.0, -40.0, 1.0f), 100.0f);
    EXPECT_NEAR(conv::dB(64.0, 0.0, 1.0f) * 0.5f, 792.447f, 0.01f);
    EXPECT_FLOAT_EQ(conv::dB(70.0, -50.0, 50.0f / 70.0f), 1.0f);
}

TEST(SynthConversions, TimesInControlTicks) {
    const float tick = 32000.0f / 44100.0f;  // ms per control tick
    EXPECT_EQ(conv::timeTicks(0.0f, tick), 0.0f);
    EXPECT_EQ(conv::timeTicks(0.5f, tick), 435.0f);     // 316.2 ms
    EXPECT_EQ(conv::timeTicks(1.0f, tick), 137812.0f);  // 100 s
    EXPECT_EQ(conv::timeTicks(1e30f, tick), 1e9f);      // saturates instead of overflowing
}

TEST(SynthConversions, GlideFactor) {
    const float tick = 32000.0f / 44100.0f;
    EXPECT_EQ(conv::glideFactor(0.005f, tick), 1.0f);  // below 0.01: no glide
    const float f = conv::glideFactor(0.5f, tick);
    EXPECT_NEAR(f, 1.0 - std::exp(-std::log(5.0) / (316.22777 / tick)), 1e-7);
    // 80 % of the distance is covered after the glide time.
    const int ticks = static_cast<int>(316.22777 / tick);
    EXPECT_NEAR(1.0 - std::pow(1.0 - f, ticks), 0.8, 0.002);
}

}  // namespace
