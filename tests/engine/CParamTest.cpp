// The smoothed parameter and the module base's defaults.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/CIModule.h"
#include "engine/CParam.h"
#include "engine/EngineGlobals.h"

namespace {

class RateGuard {
public:
    explicit RateGuard(float rate) : m_old(SAMPLERATE) { setGlobalSampleRate(rate); }
    ~RateGuard() { setGlobalSampleRate(m_old); }

private:
    float m_old;
};

struct RateCase {
    float rate;
    float factor;  // time2Factor(0.05)
};

class CParamAtRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(CParamAtRate, FactorCoversEightyPercentInItsTime) {
    RateGuard guard(GetParam().rate);
    EXPECT_NEAR(CParam::time2Factor(0.05f), GetParam().factor, 5e-6f);

    CParam p;  // a new smoother uses 0.05 s at the rate of its construction
    EXPECT_FLOAT_EQ(p.m_fSetFactor, CParam::time2Factor(0.05f));
    p.set(1.0f, 1.0f, false);
    const int ticks = static_cast<int>(std::lround(0.05f * SAMPLERATE / kBlockFrames));
    for (int i = 0; i < ticks; ++i) p.modtick();
    EXPECT_NEAR(1.0f - p.m_fCurrentValue, 0.2f, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Rates, CParamAtRate,
                         ::testing::Values(RateCase{44100.0f, 0.02309f}, RateCase{48000.0f, 0.02123f}));

TEST(CParam, NewSmootherIsAtRest) {
    CParam p;
    EXPECT_EQ(p.m_fSetting, 0.0f);
    EXPECT_EQ(p.m_fValue, 0.0f);
    EXPECT_EQ(p.m_fCurrentValue, 0.0f);
    EXPECT_EQ(p.m_fDelta, 0.0f);
    EXPECT_FLOAT_EQ(p.m_fTime, 0.05f);
    EXPECT_FALSE(p.m_bAltInterpolation);
}

TEST(CParam, SetKeepsSettingAndTargetAndOnlyJumpsWhenImmediate) {
    CParam p;
    p.set(7.0f, 0.5f, false);
    EXPECT_EQ(p.m_fSetting, 7.0f);
    EXPECT_EQ(p.m_fValue, 0.5f);
    EXPECT_EQ(p.m_fCurrentValue, 0.0f);
    p.set(3.0f, 0.25f, true);
    EXPECT_EQ(p.m_fCurrentValue, 0.25f);
}

TEST(CParam, LinearModeRampIncrement) {
    RateGuard guard(44100.0f);
    CParam p;
    p.m_bAltInterpolation = true;
    p.m_fTime = 0.5f;
    p.set(0.0f, 1.0f, false);
    EXPECT_FLOAT_EQ(p.m_fDelta, 1.0f / (0.5f * 44100.0f));

    // An immediate set jumps and leaves the ramp as it was.
    p.set(0.0f, 0.2f, true);
    EXPECT_FLOAT_EQ(p.m_fDelta, 1.0f / (0.5f * 44100.0f));
    EXPECT_EQ(p.m_fCurrentValue, 0.2f);

    // With no time there is no ramp to compute.
    p.m_fTime = 0.0f;
    p.set(0.0f, 0.9f, false);
    EXPECT_FLOAT_EQ(p.m_fDelta, 1.0f / (0.5f * 44100.0f));
}

TEST(CParam, ArrivedValueStaysNormal) {
    CParam p;
    p.set(0.0f, 0.0f, false);
    p.m_fCurrentValue = 1e-30f;
    for (int i = 0; i < 100000; ++i) p.modtick();
    EXPECT_NE(std::fpclassify(p.m_fCurrentValue), FP_SUBNORMAL);
}

TEST(CParam, TimeLog2LinInterpolatesLogarithmically) {
    EXPECT_NEAR(CParam::timeLog2Lin(10.0f, 1000.0f, 0.0f), 10.0f, 1e-4f);
    EXPECT_NEAR(CParam::timeLog2Lin(10.0f, 1000.0f, 0.5f), 100.0f, 1e-3f);
    EXPECT_NEAR(CParam::timeLog2Lin(10.0f, 1000.0f, 1.0f), 1000.0f, 1e-2f);
}

// A module that keeps only the defaults, and one that stores values.
struct PlainModule : CIModule {};
struct StoringModule : CIModule {
    int setValue(int id, float v) override {
        iparam[paramIndex(id)] = v;
        return 1;
    }
};

TEST(CIModule, DefaultsAnswerNeutrally) {
    PlainModule m;
    EXPECT_EQ(m.tick(), 0.0f);
    EXPECT_EQ(m.setValue(3, 1.0f), 0);
    EXPECT_EQ(m.getValue(3), 0.0f);
    EXPECT_STREQ(m.getValueText(3), "");
    EXPECT_STREQ(m.getLabelText(3), "");
    EXPECT_EQ(m.incrValue(3), 0);
    EXPECT_EQ(m.load(nullptr), 0);
    EXPECT_EQ(m.save(nullptr), 0);
    m.setDefault(3);  // goes through the do-nothing setValue
    EXPECT_EQ(m.iparam[3], 0.0f);
}

TEST(CIModule, SetDefaultSetsOneHalfThroughSetValue) {
    StoringModule m;
    m.setDefault(0x123);
    EXPECT_EQ(m.iparam[0x123], 0.5f);
}

TEST(CIModule, IdLayout) {
    const int id = CIModule::makeId(6, 15, 8);
    EXPECT_EQ(id, 0x60F008);
    EXPECT_EQ(CIModule::moduleOf(id), 6);
    EXPECT_EQ(CIModule::subOf(id), 15);
    EXPECT_EQ(CIModule::paramIndex(id), 8);
    EXPECT_LT(CIModule::moduleOf(-5), 0);  // negative ids belong to no module
}

}  // namespace
