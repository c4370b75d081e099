// The smoothed parameter and the module base's defaults.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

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

// Two smoothers stepped as a run must give, sample by sample and to the bit, what modtick()
// gives one tick at a time: while gliding, when one or both settle on the way or before the
// run, when the target moves after they settled, and for the values that could break a
// settled test (NaN, infinities, signed zeros, denormals, a zero factor).
struct RunGlide {
    float current, target, factor;
};
struct RunCase {
    const char* name;
    RunGlide a, b;
    unsigned count;
    float nextTargetA;  // the target of `a` for a second run, after the first
};

TEST(CParam, RunsMatchSingleTicksToTheBit) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kDenormal = 1e-40f;
    const RunCase cases[] = {
        {"both gliding", {0.0f, 1.0f, 0.002f}, {0.5f, -0.25f, 0.01f}, 32, 1.0f},
        {"a settles mid-run", {1.0f - 3e-7f, 1.0f, 0.4f}, {0.3f, 0.3f, 0.01f}, 32, 1.0f},
        {"settled, then the target moves", {0.25f, 0.25f, 0.02f}, {1.0f, 1.0f, 0.5f}, 32, 0.75f},
        {"settled short of the target", {0.999972f, 1.0f, 0.00107f}, {0.999986f, 1.0f, 0.00214f}, 32, 0.5f},
        {"odd length", {0.0f, 1.0f, 0.3f}, {0.2f, 0.2f, 0.3f}, 7, 0.0f},
        {"empty run", {0.0f, 1.0f, 0.3f}, {0.2f, 0.6f, 0.3f}, 0, 0.5f},
        {"NaN target", {0.5f, kNaN, 0.01f}, {0.5f, 0.5f, 0.01f}, 32, 0.5f},
        {"NaN value", {kNaN, 1.0f, 0.01f}, {0.5f, 0.5f, 0.01f}, 32, 1.0f},
        {"infinite targets", {0.5f, kInf, 0.01f}, {0.5f, -kInf, 0.01f}, 32, 0.0f},
        {"denormal values", {kDenormal, 0.0f, 0.5f}, {-kDenormal, kDenormal, 0.5f}, 32, 0.0f},
        {"zero factor", {0.3f, 1.0f, 0.0f}, {-0.0f, 1.0f, 0.0f}, 32, 2.0f},
        {"negative zero at rest", {-0.0f, -0.0f, 0.5f}, {0.0f, -0.0f, 0.5f}, 32, 0.0f},
    };
    auto smoother = [](const RunGlide& g) {
        CParam p;
        p.m_fCurrentValue = g.current;
        p.m_fValue = g.target;
        p.m_fSetFactor = g.factor;
        return p;
    };
    auto bits = [](float x) { return std::bit_cast<uint32_t>(x); };
    for (const RunCase& c : cases) {
        CParam runA = smoother(c.a), runB = smoother(c.b), tickA = runA, tickB = runB;
        for (int run = 0; run < 2; ++run) {
            if (run == 1) runA.m_fValue = tickA.m_fValue = c.nextTargetA;
            std::vector<float> a(c.count + 1, 7.0f), b(c.count + 1, 7.0f);
            CParam::modtickRuns(runA, a.data(), runB, b.data(), c.count);
            for (unsigned i = 0; i < c.count; ++i) {
                tickA.modtick();
                tickB.modtick();
                ASSERT_EQ(bits(a[i]), bits(tickA.m_fCurrentValue)) << c.name << " run " << run << " a " << i;
                ASSERT_EQ(bits(b[i]), bits(tickB.m_fCurrentValue)) << c.name << " run " << run << " b " << i;
            }
            EXPECT_EQ(a[c.count], 7.0f) << c.name << ": wrote past the run";
            EXPECT_EQ(bits(runA.m_fCurrentValue), bits(tickA.m_fCurrentValue)) << c.name << " run " << run;
            EXPECT_EQ(bits(runB.m_fCurrentValue), bits(tickB.m_fCurrentValue)) << c.name << " run " << run;
        }
    }
}

TEST(CParam, SettledMeansTheNextTickChangesNoBit) {
    CParam p;
    p.set(1.0f, 1.0f, true);
    EXPECT_TRUE(p.settled());
    p.set(1.0f, 2.0f, false);
    EXPECT_FALSE(p.settled());
    p.m_fSetFactor = 0.0f;
    EXPECT_TRUE(p.settled());
    p.m_fCurrentValue = -0.0f;  // -0 + 0 is +0: a changed bit
    EXPECT_FALSE(p.settled());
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
