// The synth object: its state after construction, voice resets, the buffer-pair switch,
// smoothed controls jumping to their targets, the per-block step and the sample-rate update.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/CEngineMORV.h"
#include "engine/EngineGlobals.h"
#include "support/SampleRateGuard.h"

namespace {

class SynthObject : public ::testing::Test {
protected:
    std::unique_ptr<CEngineMORV> synth = std::make_unique<CEngineMORV>();

    // A voice that sounds in a part slot (as a note start leaves it).
    void startVoice(int voice, int slot) {
        synth->vi[voice].cTIMBRE = slot;
        synth->vi[voice].cKB_NOTE_I = 60;
        synth->vii[voice].cFLT_OUT = 0.25f;
        synth->WG1DelayLine[voice][10] = 0.5f;
        synth->iVSVoiceMuteCounter[voice] = 0;
    }
    bool untouched(int voice) const {
        return synth->vi[voice].cKB_NOTE_I == 60 && synth->vii[voice].cFLT_OUT == 0.25f &&
               synth->WG1DelayLine[voice][10] == 0.5f && synth->iVSVoiceMuteCounter[voice] == 0;
    }
    bool reset(int voice) const {
        return synth->vi[voice].cKB_NOTE_I == 0 && synth->vii[voice].cFLT_OUT == 0.0f &&
               synth->WG1DelayLine[voice][10] == 0.0f && synth->iVSVoiceMuteCounter[voice] == 101;
    }
};

TEST_F(SynthObject, StateAfterConstruction) {
    EXPECT_EQ(synth->m_iMaxNumVoices, 128);
    EXPECT_EQ(synth->timbralSplitPoint, 60);
    EXPECT_EQ(synth->rrprog, 0);
    EXPECT_EQ(synth->currentTimbre, 0);
    EXPECT_FLOAT_EQ(synth->fModTimeIncr, 32000.0f / SAMPLERATE);
    EXPECT_EQ(synth->fModDelta, 0.03125f);
    EXPECT_FLOAT_EQ(synth->oscXDelta, SAMPLERATE / 6000.0f);
    EXPECT_EQ(synth->readBufferNo, 1);
    EXPECT_EQ(synth->masterVolume, 1.0f);
    EXPECT_EQ(synth->masterMute, 1.0f);
    for (const sPart& part : synth->p) EXPECT_EQ(part.cSMPL_MOD_D, 0.03125f);
    for (int v = 0; v < CEngineMORV::kVoices; ++v) {
        ASSERT_EQ(synth->iVSVoiceMuteCounter[v], 101) << v;  // silent, not rendered
        ASSERT_EQ(synth->vi[v].cADSR1_PHASE_I, 3) << v;
        ASSERT_EQ(synth->vi[v].cADSR4_PHASE_I, 3) << v;
        ASSERT_LT(static_cast<uint32_t>(synth->vii[v].cOSC1_PHASE), 1u << 25) << v;
        ASSERT_LT(static_cast<uint32_t>(synth->vii[v].cOSC808_PHASE[5]), 1u << 25) << v;
    }
    EXPECT_FLOAT_EQ(synth->limiter[7].getAttack(), 1.0f);
    EXPECT_FLOAT_EQ(synth->filter2Limiter[7].getRelease(), 25.0f);
    EXPECT_FLOAT_EQ(synth->ampLimiter[1].getThresh(), -0.5f);
    EXPECT_FLOAT_EQ(synth->m_pPITCHBEND[31].m_fSetFactor, CParam::time2Factor(0.05f));
}

// Spread values of polyphonic notes lie in -1..1 and move on by at least a quarter of the
// range (half a unit) and at most half of it from one to the next.
TEST_F(SynthObject, PolyVariationValuesWalkTheRange) {
    for (int j = 0; j < 16; ++j) {
        ASSERT_GE(synth->polyVariationValue[j], -1.0f);
        ASSERT_LE(synth->polyVariationValue[j], 1.0f);
        if (j == 0) continue;
        float step = synth->polyVariationValue[j] - synth->polyVariationValue[j - 1];
        if (step < 0.0f) step += 2.0f;
        EXPECT_GE(step, 0.5f - 1e-6f) << j;
        EXPECT_LE(step, 1.0f + 1e-6f) << j;
    }
}

TEST_F(SynthObject, InitStateOfAPairKeepsTheOtherPairSounding) {
    startVoice(1, 0);  // current pair, timbre A
    startVoice(2, 1);  // current pair, timbre B
    startVoice(3, 2);  // other pair, still sounding
    startVoice(4, 3);
    synth->iVSVoiceMuteCounter[4] = 50;  // other pair, fading out: counts as silent
    synth->initState(0);
    EXPECT_TRUE(reset(1));
    EXPECT_TRUE(reset(2));
    EXPECT_TRUE(untouched(3));
    EXPECT_TRUE(reset(4));
}

TEST_F(SynthObject, SeamlessSwitchAlternatesThePairs) {
    startVoice(5, 0);
    startVoice(6, 2);
    synth->seamlessSwitch();
    EXPECT_EQ(synth->rrprog, 2);
    EXPECT_TRUE(untouched(5));  // the old pair rings on
    EXPECT_TRUE(reset(6));      // left from two loads ago
    synth->seamlessSwitch();
    EXPECT_EQ(synth->rrprog, 0);
    EXPECT_TRUE(reset(5));
}

TEST_F(SynthObject, FullResetStartsEnvelopesFromTheSecondPartsFirstLevels) {
    synth->p[0].cENV1_LEVEL[0] = 0.3f;
    synth->p[1].cENV1_LEVEL[0] = 0.7f;
    synth->p[1].cENV4_LEVEL[0] = 0.2f;
    synth->vi[9].cEG_CURSEG_I = 5;
    synth->vii[9].cMEG2_OUT = 0.4f;
    synth->initState(-1);
    EXPECT_EQ(synth->vi[9].cEG1_V_I, 0.7f);
    EXPECT_EQ(synth->vi[9].cEG4_V_I, 0.2f);
    EXPECT_EQ(synth->vi[9].cEG_CURSEG_I, 0);
    EXPECT_EQ(synth->vii[9].cMEG2_OUT, 0.0f);
    EXPECT_EQ(synth->vi[9].cADSR2_PHASE_I, 3);
}

TEST_F(SynthObject, SetAllImmediateJumpsEverySmoother) {
    synth->setValue(20, 1.0f);    // volume: +40 dB
    synth->setValue(2543, 1.0f);  // a matrix amount
    synth->setValue(59, 1.0f);    // waveguide spread
    synth->setTimbreValue(1, 7, 0.3f);
    synth->m_pAMP_VOL[0].m_fValue = 2.0f;
    synth->m_pMX_AMOUNT[1][12].m_fValue = -0.5f;
    synth->vi[3].cAMP_PAN_SMOOTHED = 0.9f;
    synth->setAllImmediate();
    EXPECT_EQ(synth->m_pAMP_VOL[0].m_fCurrentValue, 2.0f);
    EXPECT_EQ(synth->m_pMX_AMOUNT[1][12].m_fCurrentValue, -0.5f);
    EXPECT_EQ(synth->m_pWG_DETUNE[0].m_fCurrentValue, 0.0625f);
    EXPECT_EQ(synth->m_pMIX1_LEVEL[1].m_fCurrentValue, 0.3f);
    EXPECT_EQ(synth->vi[3].cAMP_PAN_SMOOTHED, 0.5f);
}

TEST_F(SynthObject, ModtickWithoutTempoKeepsTheTempoFactors) {
    synth->m_fTimeMultiplier = 1.5f;
    synth->m_fLFOMultiplier = 7.0f;
    synth->modtick();
    EXPECT_EQ(synth->m_fTimeMultiplier, 1.5f);
    EXPECT_EQ(synth->m_fLFOMultiplier, 7.0f);
}

// Values a sound sets, covering every rate-dependent rule and a few that are not.
void setSound(CEngineMORV& synth) {
    for (int t = 0; t < 2; ++t) {
        const float k = 0.1f * static_cast<float>(t + 1);
        synth.setTimbreValue(t, 13, 0.2f + k);                                      // waveguide cutoff
        synth.setTimbreValue(t, 145, 0.3f + k);                                     // glide
        for (int id : {185, 192, 199, 206}) synth.setTimbreValue(t, id, 0.4f + k);  // envelope delays
        synth.setTimbreValue(t, 20, 0.6f);
        synth.setTimbreValue(t, 148, 0.7f);
    }
}

// The extension builds its engine at 44.1 kHz and switches to the host's rate afterwards; it
// must then hold exactly what an engine built at the host's rate holds.
TEST(SynthSampleRate, SwitchedToARateEqualsBuiltAtIt) {
    std::unique_ptr<CEngineMORV> switched, built;
    {
        SampleRateGuard rate(44100.0f);
        switched = std::make_unique<CEngineMORV>();
        setSound(*switched);
        SampleRateGuard::set(48000.0f);
        switched->updateSamplerate();
    }
    SampleRateGuard rate(48000.0f);
    built = std::make_unique<CEngineMORV>();
    setSound(*built);

    EXPECT_EQ(switched->fModTimeIncr, built->fModTimeIncr);
    EXPECT_EQ(switched->oscXDelta, built->oscXDelta);
    for (int part = 0; part < 2; ++part) {
        const sPart& a = switched->p[part];
        const sPart& b = built->p[part];
        EXPECT_EQ(a.cPORTAMENTO, b.cPORTAMENTO) << part;
        EXPECT_EQ(a.cADSR1_DLY, b.cADSR1_DLY) << part;
        EXPECT_EQ(a.cADSR2_DLY, b.cADSR2_DLY) << part;
        EXPECT_EQ(a.cADSR3_DLY, b.cADSR3_DLY) << part;
        EXPECT_EQ(a.cADSR4_DLY, b.cADSR4_DLY) << part;
        EXPECT_EQ(a.cMASTER_FRQ_C, b.cMASTER_FRQ_C) << part;
        EXPECT_EQ(switched->m_pWG_CUTOFF[part].m_fValue, built->m_pWG_CUTOFF[part].m_fValue) << part;
        EXPECT_EQ(switched->m_pAMP_VOL[part].m_fValue, built->m_pAMP_VOL[part].m_fValue) << part;
    }
    // Smoothing factors follow the rate too.
    EXPECT_EQ(switched->m_pAMP_VOL[0].m_fSetFactor, built->m_pAMP_VOL[0].m_fSetFactor);
    EXPECT_EQ(switched->m_pMX_AMOUNT[1][50].m_fSetFactor, built->m_pMX_AMOUNT[1][50].m_fSetFactor);
    EXPECT_EQ(switched->m_pPITCHBEND[3].m_fSetFactor, built->m_pPITCHBEND[3].m_fSetFactor);
    EXPECT_EQ(switched->m_pAFTERTOUCH[100].m_fSetFactor, built->m_pAFTERTOUCH[100].m_fSetFactor);
    EXPECT_EQ(switched->m_pMODWHEEL[1].m_fSetFactor, built->m_pMODWHEEL[1].m_fSetFactor);
    // The delays really changed: 48 kHz has more control ticks per second.
    EXPECT_GT(built->p[0].cADSR1_DLY, 0.0f);
}

TEST(SynthSampleRate, WaveguideCutoffFollowsTheRate) {
    SampleRateGuard rate(88200.0f);
    auto synth = std::make_unique<CEngineMORV>();
    synth->setValue(13, 0.0f);
    EXPECT_NEAR(synth->m_pWG_CUTOFF[0].m_fValue, std::log(2.0) * 0.0625, 1e-6);
    SampleRateGuard::set(22050.0f);
    synth->updateSamplerate();
    EXPECT_EQ(synth->m_pWG_CUTOFF[0].m_fValue, 0.0f);  // a negative result is made 0
}

}  // namespace
