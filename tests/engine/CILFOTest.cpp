// The effects' LFO module and the polynomial sine and cosine it runs on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/CFastMath.h"
#include "engine/CILFO.h"
#include "engine/EngineGlobals.h"
#include "library/CUFile.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The cosine is allowed an error of 2e-3 between -pi and pi, ten times that of the sine, while the
// folded upper turn below is held to 2e-4.
TEST(CFastMath, MatchesSineAndCosineOverTheirRange) {
    for (double x = -kPi; x <= kPi; x += 0.01) {
        EXPECT_NEAR(CFastMath::fastSin(static_cast<float>(x)), std::sin(x), 2e-4) << x;
        EXPECT_NEAR(CFastMath::fastCos(static_cast<float>(x)), std::cos(x), 2e-3) << x;
    }
    // Cosine is also folded over the upper turn, up to 2 pi.
    for (double x = kPi; x <= 2.0 * kPi; x += 0.01)
        EXPECT_NEAR(CFastMath::fastCos(static_cast<float>(x)), std::cos(x), 2e-4) << x;
}

// Steps of 0.01 from -pi or pi do not land on the upper ends of the ranges, so the sine at pi and
// the cosine at 2 pi are checked here on their own, to a tighter tolerance.
TEST(CFastMath, KnownPoints) {
    EXPECT_NEAR(CFastMath::fastCos(static_cast<float>(kPi)), -1.0f, 1e-4f);
    EXPECT_NEAR(CFastMath::fastCos(static_cast<float>(2.0 * kPi)), 1.0f, 1e-4f);
    EXPECT_NEAR(CFastMath::fastSin(static_cast<float>(kPi)), 0.0f, 1e-4f);
    EXPECT_NEAR(CFastMath::fastSin(static_cast<float>(kPi / 2)), 1.0f, 1e-5f);
}

// The sample rate is global state, so it is set before each test and put back afterwards. The
// figures below hold at 44100: 0.456 rad per modtick at 100 Hz means about 1378 modticks a second,
// or 44100 / 32.
class CILFOTest : public ::testing::Test {
  protected:
    void SetUp() override { setGlobalSampleRate(44100.0f); }
    void TearDown() override { setGlobalSampleRate(44100.0f); }
};

// A new module reports 1 Hz, but its phase step is still 0: the phase stays at 0, where the
// triangle is 0 too. Only setting the rate works out a step.
TEST_F(CILFOTest, NewModuleIsSilentUntilItsRateIsSet) {
    CILFO lfo;
    EXPECT_EQ(lfo.getValue(0), 0.5f);
    EXPECT_EQ(lfo.m_frequency, 1.0f);
    EXPECT_EQ(lfo.m_waveform, CILFO::kTriangle);
    for (int i = 0; i < 100; ++i) lfo.modtick(1.0f, 1.0f, 1.0f);
    EXPECT_EQ(lfo.p, 0.0f);
    EXPECT_EQ(lfo.raw_output, 0.0f);
    lfo.setFreq(2.0f);
    lfo.modtick(1.0f, 1.0f, 1.0f);
    EXPECT_GT(lfo.p, 0.0f);
}

TEST_F(CILFOTest, RateParameterAndItsText) {
    CILFO lfo;
    // The return value is 0 even though the parameter is taken. The three settings tested, 0, 0.5
    // and 1, give 0.01, 1 and 100 Hz, which lie on 0.01 * 10^(4v).
    EXPECT_EQ(lfo.setValue(0, 0.5f), 0);
    EXPECT_FLOAT_EQ(lfo.m_frequency, 1.0f);
    EXPECT_STREQ(lfo.getValueText(0), "1.00     Hz");
    EXPECT_STREQ(lfo.getLabelText(0), "Rate");
    EXPECT_STREQ(lfo.getLabelText(1), "");
    EXPECT_STREQ(lfo.getValueText(1), "");
    EXPECT_NEAR(lfo.dp, 2.0 * kPi / MODRATE, 1e-7);

    // Index 1 is no parameter of this module: setting it must leave the rate alone, and reading it
    // gives 0 and empty texts.
    EXPECT_EQ(lfo.setValue(1, 0.9f), 0);
    EXPECT_FLOAT_EQ(lfo.m_frequency, 1.0f);
    EXPECT_EQ(lfo.getValue(1), 0.0f);

    lfo.setValue(CIModule::makeId(6, 3, 0), 0.0f);  // only the index counts
    EXPECT_NEAR(lfo.m_frequency, 0.01f, 1e-7f);
    lfo.setValue(0, 1.0f);
    EXPECT_NEAR(lfo.m_frequency, 100.0f, 1e-3f);
    EXPECT_NEAR(lfo.dp, 2.0 * kPi * 100.0 / MODRATE, 1e-6);  // 0.456 rad, under the cap

    lfo.setValue(0, 0.2f);
    lfo.setDefault(0);
    EXPECT_EQ(lfo.getValue(0), 0.5f);
}

TEST_F(CILFOTest, PhaseStepIsCappedAtHalfARadian) {
    CILFO lfo;
    // 110 Hz sits right at the cap: 2 pi * 110 / 1378.125 is 0.5015, just over the half radian
    // that is reached near 109.7 Hz.
    lfo.setFreq(110.0f);
    EXPECT_NEAR(lfo.dp, 0.5f, 0.02f);
    lfo.setFreq(400.0f);
    EXPECT_EQ(lfo.dp, 0.5f);
}

// A negative or NaN rate ran the phase below -pi, where nothing wraps it and the cosine
// polynomial grows without bound.
TEST_F(CILFOTest, NegativeOrNaNRatesDoNotRunThePhaseAway) {
    CILFO lfo;
    lfo.setFreq(-50.0f);
    EXPECT_EQ(lfo.dp, 0.0f);
    lfo.setValue(0, 0.5f);
    lfo.setValue(0, std::numeric_limits<float>::quiet_NaN());
    // The NaN must not get into the stored parameter, which still reads 0.5. The bound of 1.001
    // below leaves room for the polynomial's small error around 1.
    EXPECT_EQ(lfo.getValue(0), 0.5f);
    lfo.m_waveform = CILFO::kCosine;
    for (int i = 0; i < 10000; ++i) lfo.modtick(1.0f, 1.0f, 1.0f);
    EXPECT_LE(std::fabs(lfo.raw_output), 1.001f);
}

TEST_F(CILFOTest, TriangleAndCosineShapes) {
    CILFO lfo;
    // The triangle falls from 1 at -pi/2 through 0 to -1 at pi/2, the opposite sign to a sine, and
    // climbs back across the wrap: -3 pi/4 is halfway up, hence 0.5.
    struct Point {
        float phase, triangle;
    } points[] = {{-static_cast<float>(kPi / 2), 1.0f},
                  {static_cast<float>(kPi / 2), -1.0f},
                  {0.0f, 0.0f},
                  {-static_cast<float>(3 * kPi / 4), 0.5f},
                  {static_cast<float>(3 * kPi / 4), -0.5f}};
    for (const Point& pt : points) {
        lfo.p = pt.phase;
        lfo.modtick(1.0f, 1.0f, 1.0f);  // dp = 0: the phase stays
        EXPECT_NEAR(lfo.raw_output, pt.triangle, 1e-6f) << pt.phase;
    }
    lfo.m_waveform = CILFO::kCosine;
    lfo.p = static_cast<float>(kPi / 3);
    lfo.modtick(1.0f, 1.0f, 1.0f);
    EXPECT_NEAR(lfo.raw_output, 0.5f, 1e-4f);
    // An unknown waveform number must write 0, not leave the 0.5 of the cosine before it standing.
    lfo.m_waveform = 7;
    lfo.modtick(1.0f, 1.0f, 1.0f);
    EXPECT_EQ(lfo.raw_output, 0.0f);
}

TEST_F(CILFOTest, OutputScalingAndSmoothing) {
    CILFO lfo;
    lfo.p = -static_cast<float>(kPi / 2);  // triangle peak
    // At the peak this gives 2 * (3 + 3 * 0.5 * 1) = 9, so output_D is 9 / 32 = 0.28125 and the
    // first tick() brings output_II to 0.005 * 9 = 0.045.
    lfo.modtick(2.0f, 3.0f, 0.5f);
    EXPECT_FLOAT_EQ(lfo.output, 2.0f * (3.0f + 3.0f * 0.5f * 1.0f));
    EXPECT_FLOAT_EQ(lfo.output_D, lfo.output / 32.0f);
    lfo.tick();
    EXPECT_NEAR(lfo.output_II, 0.005f * lfo.output, 1e-6f);

    lfo.m_waveform = CILFO::kCosine;
    lfo.p = 0.0f;
    // At the cosine's peak the output lands on the second argument, while raw_output keeps the
    // unscaled 1.
    lfo.modtick2(0.2f, 0.8f);
    EXPECT_NEAR(lfo.output, 0.8f, 1e-5f);
    EXPECT_NEAR(lfo.raw_output, 1.0f, 1e-5f);
}

TEST_F(CILFOTest, PhaseWrapsIntoMinusPiToPi) {
    CILFO lfo;
    // With 0.456 rad per step a turn takes about 14 modticks, so the loop crosses the wrap some
    // 360 times.
    lfo.setFreq(100.0f);
    for (int i = 0; i < 5000; ++i) {
        lfo.modtick(1.0f, 1.0f, 1.0f);
        ASSERT_LE(lfo.p, static_cast<float>(kPi) + 1e-6f);
        ASSERT_GT(lfo.p, -static_cast<float>(kPi) - 1e-6f);
    }
}

TEST_F(CILFOTest, ChunkRoundTripAndForeignTagsStayPending) {
    unsigned char buffer[64] = {};
    {
        CILFO lfo;
        lfo.setValue(0, 0.8f);
        CUFile out;
        out.setMemory(buffer, sizeof buffer);
        EXPECT_EQ(lfo.save(&out), 1);
        EXPECT_FALSE(out.writeFailed());
    }
    EXPECT_EQ(std::memcmp(buffer, "LFO ", 4), 0);
    CILFO lfo;
    CUFile in;
    // The reader gets 8 bytes only, the 4-byte tag and the 4 bytes after it, so loading must not
    // need more than that.
    in.setMemory(buffer, 8);
    EXPECT_EQ(lfo.load(&in), 1);
    EXPECT_FLOAT_EQ(lfo.getValue(0), 0.8f);
    // Loading has to bring the frequency up to date as well as the stored value: 0.8 stands for
    // about 15.85 Hz.
    EXPECT_NEAR(lfo.m_frequency, CILFO::rateOf(0.8f), 1e-3f);

    unsigned char other[8] = {'D', 'L', 'A', 'Y', 0, 0, 0, 0};
    CILFO fresh;
    CUFile foreign;
    foreign.setMemory(other, sizeof other);
    // A tag of another module makes load() return 0, change nothing and leave the tag unread, so
    // that loaders can be tried one after another on the same file.
    EXPECT_EQ(fresh.load(&foreign), 0);
    EXPECT_EQ(fresh.getValue(0), 0.5f);
    EXPECT_TRUE(foreign.takeItem("DLAY"));  // still there for the next reader
}

}  // namespace
