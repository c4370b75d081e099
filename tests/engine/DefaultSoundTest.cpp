// The default sound: the values it gives the part fields, smoothers and tables, the same
// sound in both timbres, a new instrument that leaves nothing of the sound before, and the
// engine that starts with it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>

#include "engine/CEngineMORV.h"
#include "engine/iEngine.h"
#include "support/PartRecords.h"

namespace {

using testsupport::sameSettings;

// Compares exactly, without a tolerance: the two smoothers are expected to have gone through the
// same arithmetic, so a difference in the last bit already means a different path. A NaN in one of
// the three fields makes the result false, even when both sides hold it.
bool sameSmoother(const CParam& a, const CParam& b) {
    return a.m_fSetting == b.m_fSetting && a.m_fValue == b.m_fValue && a.m_fCurrentValue == b.m_fCurrentValue;
}

// Each test gets its own synth, already reset by newInstrument before the body runs, so the edits
// one test makes cannot reach the next.
class DefaultSound : public ::testing::Test {
  protected:
    std::unique_ptr<CEngineMORV> synth = std::make_unique<CEngineMORV>();
    void SetUp() override { synth->newInstrument(); }
    // rrprog is the first part of the pair in use and timbre adds 0 or 1. The sum is formed on
    // each call, but a reference kept across a switch of pairs still points into the old pair.
    sPart& part(int timbre = 0) { return synth->p[synth->rrprog + timbre]; }
    // The stored value of a parameter id, as opposed to the part field or smoother target that is
    // worked out from it.
    float raw(int index, int timbre = 0) { return synth->iparam[synth->rrprog + timbre][index]; }
};

// The arrays start at harmonic 1, so harmonic h sits at index h - 1. Levels are whole steps of
// 1/127 and are compared exactly, which requires the stored float to equal the same division done
// here.
TEST_F(DefaultSound, Spectra) {
    const sPart& p = part();
    EXPECT_EQ(p.cAFSPARAM_A[0], 1.0f);
    EXPECT_EQ(p.cAFSPARAM_A[9], 126.0f / 127.0f);
    EXPECT_EQ(p.cAFSPARAM_A[30], 31.0f / 127.0f);
    EXPECT_EQ(p.cAFSPARAM_A[127], 16.0f / 127.0f);
    EXPECT_EQ(p.cAFSPARAM_B[0], 0.0f);
    EXPECT_EQ(p.cAFSPARAM_B[9], 125.0f / 127.0f);
    // Harmonics 11 to 29 are indexes 10 to 28; the checks on indexes 9 and 29 pin both edges of
    // this full-level plateau at 125/127.
    for (int h = 11; h <= 29; ++h) EXPECT_EQ(p.cAFSPARAM_B[h - 1], 1.0f) << h;
    EXPECT_EQ(p.cAFSPARAM_B[29], 125.0f / 127.0f);  // harmonic 30
    EXPECT_EQ(p.cAFSPARAM_B[36], 0.0f);             // harmonic 37
    EXPECT_EQ(p.cAFSPARAM_B[37], 92.0f / 127.0f);
    EXPECT_EQ(p.cAFSPARAM_B[95], 0.0f);  // harmonic 96
    // Odd harmonics sound and even ones are silent: h = 97 reads index 96 and expects 1, h = 98
    // reads index 97 and expects 0.
    for (int h = 97; h <= 128; ++h) EXPECT_EQ(p.cAFSPARAM_B[h - 1], h % 2 ? 1.0f : 0.0f) << h;
    // ASSERT stops at the first wrong entry; EXPECT would report one failure per table value.
    for (int k = 0; k < sPart::kCustomValues; ++k) {
        ASSERT_EQ(p.cOSC808_CUSTOM_A[k], 0.88f);
        ASSERT_EQ(p.cOSC808_CUSTOM_B[k], 0.88f);
    }
}

TEST_F(DefaultSound, MultiSegmentEnvelopes) {
    const sPart& p = part();
    EXPECT_EQ(p.cENV_SEGMENTS, 5);
    EXPECT_EQ(p.cENV_LOOP, 3.0f);
    EXPECT_EQ(p.cENV_TIME[3], 12.07922f);
    EXPECT_EQ(p.cENV1_LEVEL[2], 0.1232877f);
    EXPECT_EQ(p.cENV1_SLOPE[4], -0.72972971f);

    EXPECT_EQ(p.cENV2_FIX, 0);
    EXPECT_EQ(p.cENV2_SEGMENTS, 35);
    EXPECT_EQ(p.cENV2_SYNC, 1);
    EXPECT_EQ(p.cENV2_LOOP, 1.0f);
    EXPECT_EQ(p.cENV2_END, 33.0f);
    EXPECT_EQ(p.cENV2_LSLOPE, -0.4246575f);
    // Times come in equal pairs: k = 1 checks indexes 2 and 3 for 0.125, k = 16 checks 32 and 33
    // for 2.0. Index 34 then goes one more step, to 2.125.
    for (int k = 1; k <= 16; ++k) {
        EXPECT_EQ(p.cENV2_TIME[2 * k], 0.125f * k) << k;
        EXPECT_EQ(p.cENV2_TIME[2 * k + 1], 0.125f * k) << k;
    }
    EXPECT_EQ(p.cENV2_TIME[34], 2.125f);
    EXPECT_EQ(p.cENV2_TIME[35], 0.0f);
    for (int i = 1; i <= 33; i += 2) EXPECT_EQ(p.cENV2_LEVEL[i], 1.0f) << i;
    EXPECT_EQ(p.cENV2_LEVEL[2], 0.0f);
    // Index 62 lies beyond the 35 segments in use: entries the segment count leaves out belong to
    // the default sound too, and a reset has to write them.
    EXPECT_EQ(p.cENV2_LEVEL[62], -0.50684929f);
    EXPECT_EQ(p.cENV2_SLOPE[1], -0.64383572f);
    EXPECT_EQ(p.cENV2_SLOPE[18], -0.50945199f);
    EXPECT_EQ(p.cENV2_SLOPE[34], -0.50684929f);
    EXPECT_EQ(p.cENV2_SLOPE[3], 0.0f);

    EXPECT_EQ(p.cENV3_END, 7.0f);
    EXPECT_EQ(p.cENV3_TIME[8], 0.84552598f);
    EXPECT_EQ(p.cENV3_SLOPE[5], 0.34246579f);

    EXPECT_EQ(p.cENV4_SEGMENTS, 34);
    EXPECT_EQ(p.cENV4_END, 32.0f);
    EXPECT_EQ(p.cENV4_TIME[5], 0.0f);
    EXPECT_EQ(p.cENV4_TIME[6], 0.125f);
    EXPECT_EQ(p.cENV4_TIME[31], 1.625f);
    EXPECT_EQ(p.cENV4_TIME[32], 2.0f);
    EXPECT_EQ(p.cENV4_TIME[33], 2.0f);
    EXPECT_EQ(p.cENV4_LEVEL[19], 0.97260273f);
    EXPECT_EQ(p.cENV4_LEVEL[21], 1.0f);
    EXPECT_EQ(p.cENV4_LEVEL[33], 0.0f);
    EXPECT_EQ(p.cENV4_SLOPE[32], 0.31506851f);
    EXPECT_EQ(p.cENV4_SLOPE[33], -0.78947371f);
}

TEST_F(DefaultSound, VoiceFilterAndAmplifier) {
    const sPart& p = part();
    const int t = synth->currentTimbre;
    EXPECT_EQ(p.cPROG_VOICES, 2);
    EXPECT_STREQ(synth->getValueText(344), "POLY");
    EXPECT_EQ(p.cMONOPHONIC, 1);
    EXPECT_EQ(p.cOSC1_WTBASE, 0);
    EXPECT_EQ(p.cFLT_TYP, 6);
    EXPECT_STREQ(synth->getValueText(229), "24dB LP II");
    EXPECT_EQ(p.cFLT2_TYP, 5);
    EXPECT_EQ(p.cFLT_PFOLLOW, 0.5f);
    EXPECT_EQ(synth->m_pFLT_CUTOFF[t].m_fCurrentValue, 0.5f);
    // -2 dB is 10^(-2/20) = 10^(-0.1), about 0.794. The target comes out of a conversion, so it
    // gets a tolerance where directly stored values are compared exactly.
    EXPECT_NEAR(synth->m_pFLT_DRIVE[t].m_fCurrentValue, std::pow(10.0, -0.1), 1e-6);  // 0.2: -2 dB
    EXPECT_EQ(synth->m_pFLT2_CUTOFF[t].m_fCurrentValue, 0.05f);
    EXPECT_NEAR(synth->m_pAMP_VOL[t].m_fCurrentValue, 1.0f, 1e-6f);
    EXPECT_EQ(synth->m_pAMP_PAN[t].m_fCurrentValue, 0.5f);
    EXPECT_EQ(synth->m_pAMP_OVERDRIVE[t].m_fCurrentValue, 0.4999f);
    for (CParam* level : {synth->m_pMIX1_LEVEL, synth->m_pMIX2_LEVEL, synth->m_pMIX3_LEVEL})
        EXPECT_EQ(level[t].m_fCurrentValue, 1.0f);
    EXPECT_EQ(synth->m_pMIX4_LEVEL[t].m_fCurrentValue, 0.0f);
    EXPECT_EQ(synth->m_pMIX5_LEVEL[t].m_fCurrentValue, 0.0f);
    EXPECT_EQ(p.cADSR1_ATK, 0.1f);
    EXPECT_EQ(p.cADSR1_DCY, 0.5f);
    EXPECT_EQ(p.cADSR1_SUS, 0.8f);
    EXPECT_EQ(p.cADSR1_RLS, 0.5f);
    EXPECT_EQ(p.cADSR2_SUS, 0.0f);
    EXPECT_EQ(p.cLFO3_WAVE, 5);
    EXPECT_EQ(p.cLFO4_SYNC, 3);
    EXPECT_EQ(p.cLFO3_FRQ, 0.6f);
    EXPECT_EQ(synth->mosc_patch[synth->rrprog].cvinp_msource, 13);
    EXPECT_EQ(raw(5), 0.5f);
    EXPECT_EQ(raw(190), 0.0f);
}

// A smoother whose current value differs from its target would still be gliding when the first
// note starts, and that note would sound different from later ones.
TEST_F(DefaultSound, EverySmootherIsAtItsTarget) {
    for (int t = 0; t < CEngineMORV::kTimbres; ++t) {
        // The table holds pointers to members, each naming a control's smoothers indexed by
        // timbre. unique_ptr has no ->* operator, hence the get().
        for (CEngineMORV::SmootherPair pair : CEngineMORV::kSmoothedControls) {
            const CParam& c = (synth.get()->*pair)[t];
            ASSERT_EQ(c.m_fCurrentValue, c.m_fValue) << t;
        }
        // The matrix amounts hold a whole row of smoothers per timbre, so they do not fit the
        // pointer type of the table above and need their own loop.
        for (const CParam& c : synth->m_pMX_AMOUNT[t]) ASSERT_EQ(c.m_fCurrentValue, c.m_fValue) << t;
    }
}

TEST_F(DefaultSound, BothTimbresHoldTheSameSound) {
    // memcmp covers the whole row of stored values and is stricter than ==: 0.0 and -0.0 count as
    // different. The part fields and smoothers live elsewhere and are compared separately below.
    EXPECT_EQ(
        std::memcmp(synth->iparam[synth->rrprog], synth->iparam[synth->rrprog + 1], sizeof synth->iparam[0]),
        0);
    EXPECT_TRUE(sameSettings(part(0), part(1)));
    for (CEngineMORV::SmootherPair pair : CEngineMORV::kSmoothedControls)
        EXPECT_TRUE(sameSmoother((synth.get()->*pair)[0], (synth.get()->*pair)[1]));
}

TEST_F(DefaultSound, InitPresetWorksOnTheEditedTimbre) {
    // currentTimbre steers both setValue and initPreset to the second part of the pair. The first
    // part is never edited here, so the final comparison uses it as a reference for the whole
    // part, not just for the two ids changed.
    synth->currentTimbre = 1;
    synth->setValue(16, 0.9f);
    synth->setValue(2430, 3.0f);
    synth->initPreset();
    EXPECT_EQ(raw(16, 1), 0.5f);
    EXPECT_EQ(raw(2430, 1), 1.0f);
    EXPECT_TRUE(sameSettings(part(0), part(1)));
}

TEST_F(DefaultSound, WavetableOscillatorDefaults) {
    // 2530 + 62 is id 2592, which belongs to oscillator 1 like 2426 and 2422. Oscillator 2 is
    // reset first, while these still hold 0.9, so that a reset reaching too far would show.
    for (int id : {2426, 2446, 2530 + 62, 2422}) synth->setValue(id, 0.9f);
    synth->setValue(2798, 3.0f);
    synth->initWT2();
    EXPECT_EQ(raw(2446), 0.5f);
    EXPECT_EQ(raw(2798), 10.0f);
    EXPECT_EQ(raw(2598), 0.5f);
    EXPECT_EQ(raw(2426), 0.9f);  // oscillator 1 untouched
    synth->initWT1();
    EXPECT_EQ(raw(2426), 0.5f);
    EXPECT_EQ(raw(2422), 0.0f);
    EXPECT_EQ(raw(2592), 0.5f);
}

// Whatever the sound before set, a new instrument is the sound a new synth starts with.
TEST(NewInstrument, LeavesNothingOfTheSoundBefore) {
    // The reference: one newInstrument on an untouched synth. The other synth gets the same call,
    // is then changed in every kind of storage a sound uses, and is reset once more.
    auto fresh = std::make_unique<CEngineMORV>();
    fresh->newInstrument();

    auto used = std::make_unique<CEngineMORV>();
    used->newInstrument();
    for (int t = 0; t < 2; ++t) {
        // ids the default does not set
        for (int id : {2, 58, 166, 175, 179, 268, 271, 272, 296, 326, 330, 338, 345, 355, 364, 2429, 2449})
            used->setTimbreValue(t, id, 1.0f);
        used->setTimbreValue(t, 247, 8.0f);
        used->setTimbreValue(t, 2433, 0.0f);
        used->setTimbreValue(t, 2435, 0.5f);
        used->setTimbreValue(t, 2581, 0.9f);
        used->setTimbreValue(t, 2781, 3.0f);
        used->setTimbreValue(t, 2905, 50.0f);
        used->setTimbreValue(t, 16, 0.1f);
        // These writes bypass setTimbreValue, so the stored parameter values know nothing of them
        // and the memcmp below could not notice a leftover. ENV3_TIME[40] also lies far past that
        // envelope's end at 7.
        sPart& p = used->p[used->rrprog + t];
        p.cOSC1_CUSTOM[3] = 0.7f;
        p.cSHAPE_CUSTOM[5] = 0.4f;
        p.cMENV_FREERUN = 1;
        p.cENV2_FREE = 1;
        p.cENV3_TIME[40] = 3.0f;
        // The lookup tables are built from the custom arrays, so this has to follow the writes
        // above; otherwise they would be rebuilt from the old values and carry no trace of the
        // edit.
        used->partTables[used->rrprog + t].TLWaves.RecalcWave(p.cOSC1_CUSTOM, 155);
        used->partTables[used->rrprog + t].TLShapes.RecalcShape(p.cSHAPE_CUSTOM, CTLShapes::kDirect);
    }
    used->newInstrument();

    for (int t = 0; t < 2; ++t) {
        // Each synth's own rrprog is read after the last reset: the two have had a different
        // number of newInstrument calls and need not stand on the same pair.
        const int a = fresh->rrprog + t, b = used->rrprog + t;
        EXPECT_EQ(std::memcmp(fresh->iparam[a], used->iparam[b], sizeof fresh->iparam[a]), 0) << t;
        EXPECT_TRUE(sameSettings(fresh->p[a], used->p[b])) << t;
        for (CEngineMORV::SmootherPair pair : CEngineMORV::kSmoothedControls)
            EXPECT_TRUE(sameSmoother((fresh.get()->*pair)[t], (used.get()->*pair)[t])) << t;
        for (int i = 0; i < CEngineMORV::kMatrixSlots; ++i)
            ASSERT_TRUE(sameSmoother(fresh->m_pMX_AMOUNT[t][i], used->m_pMX_AMOUNT[t][i])) << t << " " << i;
        EXPECT_EQ(fresh->getTimbreValue(t, 2433), used->getTimbreValue(t, 2433));
        EXPECT_EQ(fresh->getTimbreValue(t, 2435), used->getTimbreValue(t, 2435));
        // The wave and shape tables sit outside sPart, where the comparisons above do not look.
        // They are sampled through their lookups at a few positions.
        for (float x : {0.1f, 0.37f, 0.8f}) {
            EXPECT_EQ(fresh->partTables[a].TLWaves.getWaveValue(64, x),
                      used->partTables[b].TLWaves.getWaveValue(64, x));
            EXPECT_EQ(fresh->partTables[a].TLShapes.getShapeValue(0, x),
                      used->partTables[b].TLShapes.getShapeValue(0, x));
        }
    }
    // The constant does not fit a positive int32_t; the cast keeps its bits, giving -2680, so the
    // signed field can be compared directly.
    EXPECT_EQ(used->p[used->rrprog].cMUTEMODUL, static_cast<int32_t>(0xFFFFF588u));
}

TEST(NewInstrument, AFreshEngineHoldsTheDefaultSound) {
    // No newInstrument call here: the sound has to be in place from the engine's construction
    // alone, in both timbres.
    auto engine = std::make_unique<CEngine>();
    const CEngineMORV& synth = engine->m_MORV;
    for (int t = 0; t < 2; ++t) {
        const sPart& p = synth.p[synth.rrprog + t];
        EXPECT_EQ(p.cMUTEMODUL, static_cast<int32_t>(0xFFFFF588u)) << t;
        EXPECT_EQ(p.cFLT_TYP, 6) << t;
        EXPECT_EQ(synth.iparam[synth.rrprog + t][2545], 1.0f) << t;
        EXPECT_EQ(p.cMX_MDEST[45], VI::cAMP_VOL) << t;
    }
}

}  // namespace
