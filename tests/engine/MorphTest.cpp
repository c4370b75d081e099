// Morph modes: pairs of voices (timbre A on an even voice, timbre B on the next) whose
// settings the wheel blends, rendered in mode 3 as one voice split between the two parts by
// equal power, and in mode 2 as two plain voices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/iEngine.h"

namespace {

constexpr int kFrames = 32;
constexpr int kMuteFilter1 = 0x200;

class Morph : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setGlobalSampleRate(44100.0f);
        engine = std::make_unique<CEngine>();
    }
    static void TearDownTestSuite() { engine.reset(); }

    void SetUp() override { reset(3, CEngineMORV::kVoices); }

    // The default sound in both timbres, every voice silent, no key held, effects and the
    // parts' output stages off, no drift, the wheel at 0.
    static void reset(int mode, int voices) {
        CEngineMORV& s = synth();
        engine->allNotesOff(-1);
        s.rrprog = 0;
        s.currentTimbre = 0;
        s.newInstrument();
        s.timbralMode = mode;
        s.m_iMaxNumVoices = voices;
        std::memset(engine->m_bNoteIsOn, 0, sizeof engine->m_bNoteIsOn);
        std::memset(engine->m_LastNoteOn, 0, sizeof engine->m_LastNoteOn);
        engine->m_iNoteIndex = -1;
        for (int k = 0; k < CEngineMORV::kParts; ++k) {
            sPart& part = s.p[k];
            part.cPROG_VOICES = 16;
            part.cMONOPHONIC = 1;
            part.cAMP_LIMITER = 0;
            s.effectHost(k)->setValue(CIModule::makeId(0, CIEffect::kSubHost, CIEffect::kOnOff), 0.0f);
        }
        for (CVCM& model : s.vcm) model.vintage = 0.0f;
        s.cpu_load = 0.0f;
        wheel(0.0f);
    }
    static CEngineMORV& synth() { return engine->m_MORV; }
    static void wheel(float w) {
        for (CParam& c : synth().m_pMODWHEEL) c.set(w, w, true);
    }

    struct Energy {
        double partA = 0.0, partB = 0.0;
    };
    // Renders blocks through the synth and sums each part's energy.
    static Energy render(int blocks) {
        float left[kFrames], right[kFrames];
        float* out[2] = {left, right};
        Energy e;
        for (int b = 0; b < blocks; ++b) {
            synth().process(out);
            for (int i = 0; i < kFrames; ++i) {
                for (int c = 0; c < 2; ++c) {
                    e.partA += synth().faLROut[0][c][i] * synth().faLROut[0][c][i];
                    e.partB += synth().faLROut[1][c][i] * synth().faLROut[1][c][i];
                }
            }
        }
        return e;
    }
    // No modulation by either timbre's matrix.
    static void clearMatrices() {
        for (sPart& part : synth().p) std::fill(std::begin(part.cMX_SOURCE), std::end(part.cMX_SOURCE), 0);
    }
    // Plays one morph note without matrix modulation from a reproducible start and renders it.
    static Energy playAt(float w, int mode = 3) {
        reset(mode, CEngineMORV::kVoices);
        clearMatrices();
        wheel(w);
        synth().seedRandomDraws(7);
        engine->noteOn(0, 60, 100);
        return render(40);
    }

    static inline std::unique_ptr<CEngine> engine;
};

// ---------------------------------------------------------------- the wheel

TEST_F(Morph, TheWheelMovesThePairFromPartAToPartBByEqualPower) {
    // Both timbres play the same sound, so the pair's signal is the same at every position.
    const Energy atA = playAt(0.0f);
    ASSERT_GT(atA.partA, 1e-6) << "the default sound is heard";
    EXPECT_EQ(atA.partB, 0.0) << "wheel 0: only part A";

    const Energy atB = playAt(1.0f);
    EXPECT_EQ(atB.partA, 0.0) << "wheel 1: only part B";
    EXPECT_NEAR(atB.partB / atA.partA, 1.0, 1e-3);

    const Energy half = playAt(0.5f);
    EXPECT_NEAR(std::sqrt(half.partA / atA.partA), 0.70710678, 1e-3);
    EXPECT_NEAR(std::sqrt(half.partB / atA.partA), 0.70710678, 1e-3);
}

// The wheel's position glides across a block: stepped once a block, a quick move of the wheel
// was heard as a buzz at the block rate, part A cut off at the block's first sample.
TEST_F(Morph, AWheelJumpGlidesAcrossOneBlock) {
    clearMatrices();
    engine->noteOn(0, 60, 100);
    render(40);
    const float before = synth().faLROut[0][0][kFrames - 1];
    ASSERT_GT(std::fabs(before), 1e-4f);
    wheel(1.0f);
    render(1);
    const float(&partA)[kFrames] = synth().faLROut[0][0];
    EXPECT_GT(std::fabs(partA[0]), 0.5f * std::fabs(before)) << "part A fades from where it was";
    float largestStep = 0.0f;
    for (int i = 1; i < kFrames; ++i) largestStep = std::max(largestStep, std::fabs(partA[i] - partA[i - 1]));
    EXPECT_LT(largestStep, 0.5f * std::fabs(before));
    EXPECT_EQ(partA[kFrames - 1], 0.0f) << "and is gone at the block's end";
    render(1);
    EXPECT_EQ(render(1).partA, 0.0);
}

TEST_F(Morph, APairStartsOnAnEvenVoiceAndTheNext) {
    engine->noteOn(0, 60, 100);
    engine->noteOn(0, 62, 100);
    EXPECT_EQ(synth().morphPartner(0), 1);
    EXPECT_EQ(synth().morphPartner(2), 3);
    EXPECT_EQ(synth().morphOwner(3), 2);
    EXPECT_EQ(synth().vi[2].cTIMBRE, 0);
    EXPECT_EQ(synth().vi[3].cTIMBRE, 1);
    EXPECT_EQ(synth().morphPartner(1), -1) << "a B voice is no A voice";

    // Another start on the B voice (its key released, the voice still ringing) ends the pair:
    // its A voice then plays alone.
    engine->noteOff(0, 62, 0);
    synth().timbralMode = 0;
    synth().currentTimbre = 1;
    engine->m_iNoteIndex = 2;
    engine->noteOn(0, 70, 100);
    EXPECT_EQ(engine->m_LastNoteOn[3], 70);
    EXPECT_EQ(synth().morphPartner(2), -1);
    EXPECT_EQ(synth().morphPartner(0), 1) << "the other pair is untouched";
}

// A pair released in stack mode rings out as two plain voices; when A's ends first and the
// player goes back to morph mode, B's voice rings out alone and frees itself.
TEST_F(Morph, AVoiceOfAPairLeftRingingInStackModeEndsInMorphMode) {
    constexpr int kRelease1 = 189;  // ADSR 1 (the amp's) release
    CEngineMORV& s = synth();
    s.setTimbreValue(0, kRelease1, 0.1f);
    s.setTimbreValue(1, kRelease1, 0.7f);
    engine->noteOn(0, 60, 100);
    render(20);
    ASSERT_EQ(s.morphPartner(0), 1);

    // Picked from the menu: a new mode ends every note.
    ASSERT_TRUE(s.setUITimbralMode(2));
    engine->allNotesOff(-1);
    int blocks = 0;
    while (s.iVSVoiceMuteCounter[0] <= 100 && blocks < 20000) render(1), ++blocks;
    ASSERT_GT(s.iVSVoiceMuteCounter[0], 100) << "A's voice ended";
    ASSERT_LE(s.iVSVoiceMuteCounter[1], 100) << "B's voice rings on";

    ASSERT_TRUE(s.setUITimbralMode(6));
    engine->allNotesOff(-1);
    render(20000);  // 14 s
    EXPECT_GT(s.iVSVoiceMuteCounter[1], 100) << "B's voice ended";
}

TEST_F(Morph, Mode2RendersBothVoicesThroughThePlainPath) {
    struct Case {
        int mode;
        bool bOscillatorRuns;
    };
    for (const Case c : {Case{2, true}, Case{3, false}}) {
        reset(c.mode, CEngineMORV::kVoices);
        wheel(0.5f);
        engine->noteOn(0, 60, 100);
        const int32_t phase = synth().vii[1].cOSC1_PHASE;
        const Energy e = render(20);
        EXPECT_EQ(synth().vii[1].cOSC1_PHASE != phase, c.bOscillatorRuns) << "mode " << c.mode;
        EXPECT_GT(e.partA, 0.0) << "mode " << c.mode;
        EXPECT_GT(e.partB, 0.0) << "mode " << c.mode;
    }
    // In mode 2 each voice sounds at its full level, in mode 3 the pair is split between them.
    const Energy plain = playAt(0.5f, 2);
    const Energy split = playAt(0.5f, 3);
    EXPECT_GT(plain.partA, 1.5 * split.partA);
}

TEST_F(Morph, TheDisplaysFollowAPairWhileTimbreBIsEdited) {
    CEngineMORV& s = synth();
    s.currentTimbre = 1;
    engine->noteOn(0, 60, 100);
    ASSERT_EQ(s.m_iLastVoice, 1) << "the B voice is the edited timbre's";
    const int ticks = s.oscSampletickInt;
    const int buckets = s.moduleOutTick + s.moduleOutBufferTick;
    render(4);
    EXPECT_NE(s.oscSampletickInt, ticks) << "the time base runs";
    EXPECT_NE(s.moduleOutTick + s.moduleOutBufferTick, buckets) << "the frame advances";
}

// ---------------------------------------------------------------- pairs own their voices

TEST_F(Morph, NoVoiceOutsideItsPairIsTouchedForEveryVoiceCount) {
    for (int count = 1; count <= CEngineMORV::kVoices; ++count) {
        reset(3, count);
        CEngineMORV& s = synth();
        // A sentinel on the last voice in use, playing timbre A on its own.
        const int sentinel = count - 1;
        s.noteChannelOn(0, 0, sentinel, 40, 100, false);
        engine->m_bNoteIsOn[sentinel] = true;
        engine->m_LastNoteOn[sentinel] = 40;
        const float sentinelTrack = s.vi[sentinel].cKB_TRACK_I;

        for (int note = 0; note < count; ++note) engine->noteOn(0, note, 100);

        int pairs = 0;
        for (int v = 0; v < CEngine::kMaxVoices; ++v) {
            if (!engine->m_bNoteIsOn[v] || v == sentinel) continue;
            ASSERT_LT(v, count) << count;
            if (v % 2 == 1) continue;
            ++pairs;
            ASSERT_EQ(s.morphPartner(v), v + 1) << count << " voice " << v;
            EXPECT_EQ(engine->m_LastNoteOn[v + 1], engine->m_LastNoteOn[v]);
        }
        // Every pair slot below the sentinel is used; the sentinel's own pair slot is not.
        EXPECT_EQ(pairs, sentinel / 2) << count;

        float left[kFrames], right[kFrames];
        float* out[2] = {left, right};
        for (int b = 0; b < 3; ++b) s.process(out);

        EXPECT_EQ(s.vi[sentinel].cTIMBRE, 0) << count;
        EXPECT_EQ(s.vi[sentinel].cKB_NOTE_I, 40) << count;
        EXPECT_FLOAT_EQ(s.vi[sentinel].cKB_TRACK_S, sentinelTrack) << count;
        for (int v = 0; v < count; ++v) {
            if (v == sentinel || s.iVSVoiceMuteCounter[v] > 100) continue;
            EXPECT_FLOAT_EQ(s.vi[v].cKB_TRACK_S, s.vi[v].cKB_TRACK_I) << count << " voice " << v;
        }
    }
}

// ---------------------------------------------------------------- control side

TEST_F(Morph, TheMatrixOfEachTimbreWeighsByItsSideOfTheWheel) {
    CEngineMORV& s = synth();
    engine->noteOn(0, 60, 100);
    ASSERT_EQ(s.morphPartner(0), 1);
    for (int k = 0; k < 2; ++k) {
        sPart& part = s.p[k];
        std::fill(std::begin(part.cMX_SOURCE), std::end(part.cMX_SOURCE), 0);
        part.cMX_SOURCE[0] = VI::cKB_VELOCITY_I;
        part.cMX_ADEST[0] = VI::cOSC2_PM;       // additive
        part.cMX_MDEST[0] = VI::cMIX1_LEVEL_I;  // multiplicative
        part.cMX_OFFSET[0] = 0.0f;
        part.cOSC2_PM = k == 0 ? 0.1f : 0.3f;
    }
    s.p[0].cMX_AMOUNT[0] = 0.5f;
    s.p[1].cMX_AMOUNT[0] = 0.25f;
    s.vi[0].cKB_VELOCITY_I = 0.8f;

    for (float w : {0.0f, 0.25f, 1.0f}) {
        s._MorphModulation1CPP(w);
        const float mA = 0.5f * 0.8f;
        const float mB = 0.25f * 0.8f;
        EXPECT_NEAR(s.vi[0].cOSC2_PM, (1 - w) * 0.1f + w * 0.3f + (1 - w) * mA + w * mB, 1e-6f) << w;
        EXPECT_NEAR(s.vi[0].cMIX1_LEVEL_I, mA * ((1 - w) + w * mB), 1e-6f) << w;
        EXPECT_NEAR(s.vi[1].cOSC2_PM, (1 - w) * 0.1f + w * 0.3f, 1e-6f) << "the B voice has the blend only";
    }
}

TEST_F(Morph, GainsBlendOnALogScaleAndAZeroGainGivesNoNaN) {
    CEngineMORV& s = synth();
    clearMatrices();
    engine->noteOn(0, 60, 100);
    s.p[0].cFF1_LEVEL = 0.25f;
    s.p[1].cFF1_LEVEL = 1.0f;
    s.p[0].cFF2_LEVEL = 0.0f;
    s.p[1].cFF2_LEVEL = 0.5f;
    s._MorphModulation1CPP(0.5f);
    EXPECT_NEAR(s.vi[0].cFF1_LEVEL, 0.5f, 1e-3f);  // sqrt(0.25 x 1)
    EXPECT_EQ(s.vi[0].cFF2_LEVEL, 0.0f);
    s._MorphModulation1CPP(1.0f);
    EXPECT_GT(s.vi[0].cFF2_LEVEL, 0.0f);
}

TEST_F(Morph, BothVoicesOfAPairRunTheirEnvelopesWithThePairsBlend) {
    CEngineMORV& s = synth();
    clearMatrices();
    engine->noteOn(0, 60, 100);
    // The other buffer pair's timbre A attacks far faster: a B voice must not hear it.
    s.p[0].cADSR1_ATK = s.p[1].cADSR1_ATK = 0.2f;
    s.p[2].cADSR1_ATK = -1.0f;
    for (int k = 0; k < 4; ++k) s.p[k].cADSR1_DLY = 0.0f;
    s.vi[0].cADSR1_VAL_I = s.vi[1].cADSR1_VAL_I = 0.0f;
    for (CVCM& model : s.vcm) model.vintage = 0.0f;  // no per-voice drift of the times
    for (int t = 0; t < 5; ++t) {
        s._MorphModulation1CPP(0.5f);
        s._MorphModulation2CPP(0.5f);
    }
    EXPECT_GT(s.vi[0].cADSR1_I, 0.0f);
    EXPECT_FLOAT_EQ(s.vi[1].cADSR1_I, s.vi[0].cADSR1_I);
}

TEST_F(Morph, UnisonSpreadHasTheRateFactorOfASingleVoice) {
    CEngineMORV& s = synth();
    engine->noteOn(0, 60, 100);
    for (int k = 0; k < 2; ++k) {
        s.p[k].cOSC1_SPREAD = 0.4f;
        s.p[k].cOSC1_PFOLLOW = 1.0f;
    }
    // Note 60 following the key: e^3 / 4 x spread, in increments of the rate, x 2696 for copy 1.
    for (float rate : {44100.0f, 88200.0f}) {
        setGlobalSampleRate(rate);
        s._MorphSetOSC1Spread(0, 1, 0.5f);
        const double expected = 0.4 * std::exp(3.0) * 0.25 * 44100.0 / rate * 2696.0;
        EXPECT_NEAR(s.vii[0].cOSC1_DETUNE1, expected, 1.0) << rate;
    }
    setGlobalSampleRate(44100.0f);
}

// ---------------------------------------------------------------- audio steps

// A 512-pair oscillator table reading `value` everywhere (the tables hold negated waves).
std::vector<float> constantTable(float value) {
    std::vector<float> t(1024);
    for (int k = 0; k < 512; ++k) t[2 * k + 1] = value;
    return t;
}

TEST_F(Morph, OscillatorsCrossfadeTheTwoTimbresTables) {
    CEngineMORV& s = synth();
    const std::vector<float> a = constantTable(-0.2f);
    const std::vector<float> b = constantTable(-0.6f);
    struct Case {
        float w;
        const float* tableB;
        float out;
    };
    const Case cases[] = {
        {0.0f, b.data(), 0.2f}, {1.0f, b.data(), 0.6f}, {0.25f, b.data(), 0.3f}, {0.25f, nullptr, 0.2f}};
    engine->noteOn(0, 60, 100);
    for (const Case& c : cases) {
        s.vii[0].cOSC2_WT = a.data();
        s.vii[1].cOSC2_WT = c.tableB;
        s.p[0].cOSC2_FM_INP = 0;
        s.p[0].cOSC2_PMTYPS = 0;
        s._MorphOSC2(0, 1, c.w);
        EXPECT_NEAR(s.vii[0].cOSC2_OUT, c.out, 1e-6f) << c.w;
        EXPECT_EQ(s.vii[1].cOSC2_OUT, s.vii[0].cOSC2_OUT) << "mirrored into the B voice";
    }
}

TEST_F(Morph, SixFoldUnisonSyncsNoSlaves) {
    CEngineMORV& s = synth();
    engine->noteOn(0, 60, 100);
    s.p[0].cOSC1_X6MODE = 1;
    s.p[0].cOSC2_SYNC = s.p[0].cOSC3_SYNC = 1;
    s.p[1].cOSC2_SYNC = s.p[1].cOSC3_SYNC = 2;
    const std::vector<float> table = constantTable(-0.1f);
    sVoiceII& a = s.vii[0];
    a.cOSC1_WT = table.data();
    a.cOSC1_FRQ_II = 1 << 22;  // a wrap every 8 samples
    a.cOSC1_FRQ_D = 0;
    const sVoiceII beforeA = a;
    const sVoiceII beforeB = s.vii[1];
    for (int n = 0; n < 41; ++n) s._MorphOSC1(0, 1, 0.5f);
    EXPECT_NE(a.cOSC1_PHASE1, beforeA.cOSC1_PHASE1);
    for (const sVoiceII* r : {&beforeA, &beforeB}) {
        const sVoiceII& now = r == &beforeA ? a : s.vii[1];
        EXPECT_EQ(now.cOSC2_PHASE, r->cOSC2_PHASE);
        EXPECT_EQ(now.cOSC3_PHASE, r->cOSC3_PHASE);
        EXPECT_EQ(now.cOSC2_FRQ_II, r->cOSC2_FRQ_II);
        EXPECT_EQ(now.cOSC3_FRQ_II, r->cOSC3_FRQ_II);
        for (int k = 1; k <= 2; ++k) EXPECT_EQ(now.slot(k), r->slot(k)) << "slot " << k;
    }
    EXPECT_EQ(a.cOSC1_FRQ_II, 1 << 22) << "the increment stays";
}

TEST_F(Morph, EqualFilterTypesRunOneFilter) {
    struct Case {
        int typeB;
        bool bFilterRuns;
    };
    const int typeA = synth().p[0].cFLT_TYP;
    for (const Case c : {Case{typeA, false}, Case{0, true}}) {
        reset(3, CEngineMORV::kVoices);
        CEngineMORV& s = synth();
        ASSERT_EQ(s.p[0].cMUTEMODUL & kMuteFilter1, 0) << "the default sound uses filter 1";
        s.p[1].cFLT_TYP = c.typeB;
        wheel(0.5f);
        engine->noteOn(0, 60, 100);
        render(10);
        const sVoiceII& b = s.vii[1];
        const bool touched = b.cFLT_OLD1 != 0.0f || b.cFLT_OLD2 != 0.0f || b.cFLT_OLD3 != 0.0f;
        EXPECT_EQ(touched, c.bFilterRuns) << c.typeB;
        EXPECT_EQ(b.cFLT_OUT, s.vii[0].cFLT_OUT);
        EXPECT_NE(s.vii[0].cFLT_OLD1, 0.0f);
    }
}

TEST_F(Morph, AFilterOnlyTimbreBUsesHearsTheOutputsTheAVoiceHolds) {
    CEngineMORV& s = synth();
    wheel(0.5f);
    engine->noteOn(0, 60, 100);
    // Neither timbre runs the waveguide: its output field keeps what the test puts there, in
    // the A voice only (the renderer keeps no copy of it in the B voice).
    s.p[0].cMUTEMODUL |= kMuteFilter1;
    s.p[0].cFLT_INP = s.p[1].cFLT_INP = VII::cWG_OUT;
    s.vii[0].cWG_OUT = 0.5f;
    s.vii[1].cWG_OUT = 0.0f;
    render(1);
    EXPECT_EQ(s.vii[0].cFLT_OLD1, 0.0f) << "timbre A does not run the filter";
    EXPECT_NE(s.vii[1].cFLT_OLD1, 0.0f) << "timbre B's filter hears the pair's signal";
    EXPECT_EQ(s.vii[0].cFLT_OUT, s.vii[1].cFLT_OUT);
}

TEST_F(Morph, AFilterFeedbackThatTurnedNaNIsReset) {
    CEngineMORV& s = synth();
    engine->noteOn(0, 60, 100);
    s._beginBlockTables();
    for (int type : {6, 0}) {
        s.p[0].cFLT_TYP = type;
        s.vii[0].cFLT_RESOINP = std::nanf("");
        s.vii[0].cFLT_OLD1 = std::nanf("");
        if (type != 6) s.vii[0].cFLT_OLD1 = 0.0f;  // the guard of the ladder's first stage
        for (int n = 0; n < 4; ++n) s._MorphFILTER1(0, 0, 0.1f);
        EXPECT_TRUE(std::isfinite(s.vii[0].cFLT_OUT)) << type;
        EXPECT_TRUE(std::isfinite(s.vii[0].cFLT_RESOINP)) << type;
    }
}

}  // namespace
