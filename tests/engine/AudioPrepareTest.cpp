// Preparation of the audio record: a voice's first block starts its oscillators and filters
// without a ramp, later blocks ramp; the two-stage filter types and their routing; the cutoff
// slew; the first-order high-pass; pulse offsets, FM depths, wave rows and the jump rules of
// the mixer and the volume; sample-divide and raster settings out of range.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

#include "ControlTickSupport.h"
#include "engine/CTLParameter.h"
#include "engine/ControlTickTables.h"

namespace {

using controltick::ControlTick;

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

uint32_t bits(float x) {
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}
using T = CTLParameter::Table;

class AudioPrepare : public ControlTick {
  protected:
    void SetUp() override {
        ControlTick::SetUp();
        sPart& p = part();
        for (int k = 0; k < sPart::kMatrixSlots; ++k) p.cMX_SOURCE[k] = 0;
        p.cFLT_PFOLLOW = 0.0f;
        startVoice(0, 0);
    }
    // The passes that build the audio record from the part.
    void prepare() {
        synth->_Modulation1CPP();
        synth->_Modulation3CPP();
        synth->_Modulation4CPP();
    }
    static float read(T table, float x) { return TLParameter.lookup(table, x); }
};

TEST_F(AudioPrepare, FirstBlockJumpsThenRamps) {
    sPart& p = part();
    p.cFLT_TYP = 0;
    sVoiceII& w = vii();
    w.cOSC1_FRQ_II = 12345;
    w.cFLT_IIR_A0_II = 5.0f;
    w.cFLT_OLD1 = 0.7f;
    w.cAC_Z4 = 0.3f;
    prepare();
    const sVoiceI& v = vi();
    EXPECT_EQ(w.cOSC1_FRQ_II, v.cOSC1_FRQD_I);
    EXPECT_EQ(w.cOSC1_FRQ_D, 0);
    EXPECT_EQ(w.cFLT_IIR_A0_II, v.cFLT_IIR_A0_I);
    EXPECT_EQ(w.cFLT_IIR_A0_D, 0.0f);
    EXPECT_EQ(w.cFLT_DRIVE_II, 1024.0f * v.cFLT_DRIVE);
    EXPECT_EQ(w.cFLT_OLD1, 0.0f);
    EXPECT_EQ(w.cAC_Z4, 0.0f);
    EXPECT_EQ(v.cFLT_CHANGE_I, 0);

    // Later blocks ramp: 1/32 of the way per sample.
    vi().cFIRST_I = 0;
    const int32_t before = w.cOSC1_FRQ_II;
    const float coefficient = w.cFLT_IIR_A0_II;
    synth->m_pOSC1_FRQ_C[0].set(0.6f, 0.6f, true);
    synth->_InterpolateControls(0);
    p.cFLT_CUTOFF = 0.3f;
    prepare();
    EXPECT_EQ(w.cOSC1_FRQ_II, before);
    EXPECT_EQ(w.cOSC1_FRQ_D, (v.cOSC1_FRQD_I - before) >> 5);
    EXPECT_EQ(w.cFLT_IIR_A0_II, coefficient);
    EXPECT_FLOAT_EQ(w.cFLT_IIR_A0_II + 32.0f * w.cFLT_IIR_A0_D, v.cFLT_IIR_A0_I);
}

TEST_F(AudioPrepare, TwoStageFilterTypes) {
    constexpr int kSubOut = VII::cFLT_SUBOUT, kDriven = VII::cWS3_OUT, kZero = VII::cZERO_OUT;
    const float c1 = 0.5f, c2 = 0.6f, r = 0.5f;
    struct Case {
        int type;
        T a0, c0, d0;
        float at0;
        T a1, c1, d1;
        float at1;  // < 0: no second stage
        float b0, b1;
        int input2, sum;
        float resonance, gain;
    };
    const float reson24 = -0.756f * 1024.0f * r * TLParameter.lookup(T::CutoffToReson24, c1);
    const float g12 = -r * TLParameter.lookup(T::CutoffToReson12, c1);
    const Case cases[] = {
        {0, T::BLP24dBCutoffToA0, T::BLP24dBCutoffToC0, T::BLP24dBCutoffToD0, c1, T::BLP24dBCutoffToA1,
         T::BLP24dBCutoffToC1, T::BLP24dBCutoffToD1, c2, 2, 2, kSubOut, kZero, reson24, 1},
        {1, T::BHP24dBCutoffToA0, T::BHP24dBCutoffToC0, T::BHP24dBCutoffToD0, c1, T::BHP24dBCutoffToA1,
         T::BHP24dBCutoffToC1, T::BHP24dBCutoffToD1, c2, -2, -2, kSubOut, kZero, 1024 * r, 1},
        {2, T::BLP12dBCutoffToA0, T::BLP12dBCutoffToC0, T::BLP12dBCutoffToD0, c2, T::BHP12dBCutoffToA0,
         T::BHP12dBCutoffToC0, T::BHP12dBCutoffToD0, c1, 2, -2, kSubOut, kZero, 2048 * r, 1},
        {3, T::BLP12dBCutoffToA0, T::BLP12dBCutoffToC0, T::BLP12dBCutoffToD0, c1, T::BHP12dBCutoffToA0,
         T::BHP12dBCutoffToC0, T::BHP12dBCutoffToD0, c2, 2, -2, kDriven, kSubOut, 1024 * r, 1 - 0.7f * r},
        {4, T::BLP12dBCutoffToA0, T::BLP12dBCutoffToC0, T::BLP12dBCutoffToD0, c1, T::BLP12dBCutoffToA0,
         T::BLP12dBCutoffToA0, T::BLP12dBCutoffToA0, -1, 2, 0, kZero, kSubOut, g12 * 1024, 1 - g12},
        {5, T::BHP12dBCutoffToA0, T::BHP12dBCutoffToC0, T::BHP12dBCutoffToD0, c1, T::BLP12dBCutoffToA0,
         T::BLP12dBCutoffToA0, T::BLP12dBCutoffToA0, -1, -2, 0, kZero, kSubOut, 1024 * r, 1 - 0.7f * r},
    };
    for (const Case& c : cases) {
        SetUp();
        sPart& p = part();
        p.cFLT_TYP = c.type;
        synth->m_pFLT_CUTOFF[0].set(c1, c1, true);
        synth->m_pFLT_SHIFT[0].set(c2 - c1, c2 - c1, true);
        synth->m_pFLT_RESON[0].set(r, r, true);
        synth->_InterpolateControls(0);
        prepare();
        const sVoiceI& v = vi();
        const sVoiceII& w = vii();
        EXPECT_FLOAT_EQ(v.cFLT_IIR_A0_I, read(c.a0, c.at0)) << c.type;
        EXPECT_FLOAT_EQ(v.cFLT_IIR_C0_I, read(c.c0, c.at0)) << c.type;
        EXPECT_FLOAT_EQ(v.cFLT_IIR_D0_I, read(c.d0, c.at0)) << c.type;
        EXPECT_FLOAT_EQ(v.cFLT_IIR_A1_I, c.at1 < 0 ? 0.0f : read(c.a1, c.at1)) << c.type;
        EXPECT_FLOAT_EQ(v.cFLT_IIR_C1_I, c.at1 < 0 ? 0.0f : read(c.c1, c.at1)) << c.type;
        EXPECT_FLOAT_EQ(v.cFLT_IIR_D1_I, c.at1 < 0 ? 0.0f : read(c.d1, c.at1)) << c.type;
        EXPECT_EQ(p.cFLT_IIR_B0, c.b0) << c.type;
        EXPECT_EQ(p.cFLT_IIR_B1, c.b1) << c.type;
        EXPECT_EQ(p.cFLT_INP2, c.input2) << c.type;
        EXPECT_EQ(p.cFLT_INPSUM, c.sum) << c.type;
        EXPECT_FLOAT_EQ(w.cFLT_RESON_II, c.resonance) << c.type;  // the first block jumps
        EXPECT_FLOAT_EQ(w.cFLT_GAIN_II, c.gain) << c.type;
    }

    // Filter 2 feeds its 24 dB high-pass back with the other sign and reads its own first stage.
    SetUp();
    part().cFLT2_TYP = 1;
    part().cMUTEMODUL = part(1).cMUTEMODUL = 0;
    synth->m_pFLT2_RESON[0].set(r, r, true);
    synth->_InterpolateControls(0);
    prepare();
    EXPECT_FLOAT_EQ(vii().cFLT2_RESON_II, -1024.0f * r);
    EXPECT_EQ(part().cFLT2_INP2, VII::cFLT2_SUBOUT);
}

TEST_F(AudioPrepare, AFallingCutoffSlidesForTheTwoStageTypesOnly) {
    const struct {
        int type;
        float from, to, expected;
    } cases[] = {
        {0, 0.8f, 0.5f, 0.8f - 0.3f / 24.0f},
        {5, 0.8f, 0.5f, 0.8f - 0.3f / 24.0f},
        {0, 0.5f, 0.8f, 0.8f},  // rising: at once
        {6, 0.8f, 0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        SetUp();
        part().cFLT_TYP = c.type;
        vi().cFIRST_I = 0;
        vi().cFLT_CHANGE_I = 0;
        vi().cFLT_CUTOFF_S = c.from;
        synth->m_pFLT_CUTOFF[0].set(c.to, c.to, true);
        synth->_InterpolateControls(0);
        prepare();
        EXPECT_NEAR(vi().cFLT_CUTOFF, c.expected, 1e-6f) << c.type << " " << c.from;
    }
}

TEST_F(AudioPrepare, FirstOrderHighpassStaysBelowNyquist) {
    part().cFLT_TYP = 8;
    synth->m_pFLT_CUTOFF[0].set(0.3f, 0.3f, true);
    synth->_InterpolateControls(0);
    prepare();
    const double hz = std::trunc(20.0 * std::exp2(10.0 * 0.3f));
    const double omega = 2.0 * 3.14159265358979323846 * hz / std::trunc(SAMPLERATE);
    const double k = std::cos(omega) / (1.0 + std::sin(omega));
    const float* a = synth->hpfilter[0].m_coeffs;
    EXPECT_FLOAT_EQ(a[0], static_cast<float>((1.0 + k) / 2.0));
    EXPECT_FLOAT_EQ(a[1], static_cast<float>(-(1.0 + k) / 2.0));
    EXPECT_FLOAT_EQ(a[3], static_cast<float>(-k));
    EXPECT_EQ(a[2], 0.0f);
    EXPECT_EQ(a[4], 0.0f);

    // At a low rate the highest corner lies above Nyquist; the design holds it below.
    for (float cutoff : {0.999f, 0.95f, 0.9f}) {
        synth->m_pFLT_CUTOFF[0].set(cutoff, cutoff, true);
        synth->_InterpolateControls(0);
        const float rate = SAMPLERATE;
        SAMPLERATE = 8000.0f;
        prepare();
        SAMPLERATE = rate;
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(std::isfinite(a[i])) << cutoff;
    }
}

TEST_F(AudioPrepare, OscillatorOffsetsDepthsAndRows) {
    sPart& p = part();
    p.cOSC1_WTBASE = p.cOSC2_WTBASE = p.cOSC3_WTBASE = 64;
    synth->m_pOSC1_PM[0].set(0.5f, 0.5f, true);
    synth->m_pOSC2_PM[0].set(-3.0f, -3.0f, true);  // below zero: the unsigned upper limit
    synth->m_pOSC3_PM[0].set(1.5f, 1.5f, true);    // not scaled: the lower limit
    synth->m_pOSC2_FMA[0].set(-1.0f, -1.0f, true);
    synth->m_pOSC3_FMA[0].set(1e30f, 1e30f, true);
    synth->_InterpolateControls(0);
    prepare();
    const sVoiceII& w = vii();
    const auto target = [](int32_t ii, int32_t d) {
        return static_cast<uint32_t>(ii) + 32u * static_cast<uint32_t>(d);
    };
    EXPECT_NEAR(target(w.cOSC1_PM_II, w.cOSC1_PM_D), 0.5 * 16777216 + 16777216, 32.0);
    EXPECT_NEAR(target(w.cOSC2_PM_II, w.cOSC2_PM_D), 33218886.0, 32.0);
    EXPECT_NEAR(target(w.cOSC3_PM_II, w.cOSC3_PM_D), 335544.0, 32.0);
    EXPECT_EQ(vi().cOSC2_FMA, 0.0f);
    EXPECT_FLOAT_EQ(w.cOSC2_FMA_II + 32.0f * w.cOSC2_FMA_D, 0.0f);
    const float deepest = w.cOSC3_FMA_II + 32.0f * w.cOSC3_FMA_D;
    EXPECT_GT(deepest, 0.0f);
    EXPECT_LT(3.0f * deepest, 2147483647.0f);  // depth * input stays an int for inputs up to 3

    const CTLWaves& waves = synth->partTables[0].TLWaves;
    EXPECT_EQ(w.cOSC1_WT, waves.waveTable(64, (vi().cOSC1_FRQD_I >> 16) & 255));
    EXPECT_EQ(w.cOSC2_WT, waves.waveTable(65, (vi().cOSC2_FRQD_I >> 16) & 255));
    EXPECT_EQ(w.cOSC3_WT, waves.waveTable(66, (vi().cOSC3_FRQD_I >> 16) & 255));
}

// The rows are taken once per pass; each voice's level must be waveTable's, none for a row
// outside the table.
TEST_F(AudioPrepare, WaveLevelsAreThoseOfTheRowForEveryRowSetting) {
    sPart& p = part();
    const CTLWaves& waves = synth->partTables[0].TLWaves;
    const float pitches[] = {0.1f, 0.5f, 0.93f};
    for (int row : {-5, -1, 0, 17, 63, 64, 66, 67, 1000}) {
        p.cOSC1_WTBASE = p.cOSC2_WTBASE = p.cOSC3_WTBASE = row;
        for (float pitch : pitches) {
            synth->m_pOSC1_FRQ_C[0].set(pitch, pitch, true);
            synth->_InterpolateControls(0);
            prepare();
            const int custom = row == 64 ? 1 : 0;  // oscillators 2 and 3 have the custom rows 65, 66
            const sVoiceI& v = vi();
            const sVoiceII& w = vii();
            EXPECT_EQ(w.cOSC1_WT, waves.waveTable(row, (v.cOSC1_FRQD_I >> 16) & 255)) << row;
            EXPECT_EQ(w.cOSC2_WT, waves.waveTable(row + custom, (v.cOSC2_FRQD_I >> 16) & 255)) << row;
            EXPECT_EQ(w.cOSC3_WT, waves.waveTable(row + 2 * custom, (v.cOSC3_FRQD_I >> 16) & 255)) << row;
            if (row < 0 || row > 66) {
                EXPECT_EQ(w.cOSC1_WT, nullptr);
            }
        }
    }
}

TEST_F(AudioPrepare, MixerAndVolumeJumpWhenTheStepIsLarge) {
    vi().cFIRST_I = 0;
    sVoiceII& w = vii();
    const struct {
        float from, to;
        bool jumps;
    } mixer[] = {{0.0f, 0.3f, false}, {0.0f, 0.31f, true}, {0.9f, 0.2f, true}};
    for (const auto& c : mixer) {
        synth->m_pMIX1_LEVEL[0].set(c.to, c.to, true);
        synth->_InterpolateControls(0);
        w.cMIX1_LEVEL_II = c.from;
        prepare();
        EXPECT_FLOAT_EQ(w.cMIX1_LEVEL_II, c.jumps ? c.to : c.from) << c.to;
        EXPECT_FLOAT_EQ(w.cMIX1_LEVEL_II + 32.0f * w.cMIX1_LEVEL_D, c.to) << c.to;
    }
    // The volume jumps when it moves more than half the part's volume setting.
    synth->m_pAMP_VOL[0].set(0.5f, 0.5f, true);
    synth->_InterpolateControls(0);
    w.cAMP_VOL_II = 0.3f;
    prepare();
    EXPECT_FLOAT_EQ(w.cAMP_VOL_II, 0.3f);  // 0.2 away: ramps
    EXPECT_FLOAT_EQ(w.cAMP_VOL_II + 32.0f * w.cAMP_VOL_D, 0.5f);
    w.cAMP_VOL_II = 0.2f;
    prepare();
    EXPECT_FLOAT_EQ(w.cAMP_VOL_II, 0.5f);  // 0.3 away: jumps
    EXPECT_EQ(w.cAMP_VOL_D, 0.0f);
}

TEST_F(AudioPrepare, SettingsOutOfRangeAreHeld) {
    sPart& p = part();
    p.cMUTEMODUL = part(1).cMUTEMODUL = 0;  // every module prepared
    p.cSMPL_DIVIDE = 9;                     // the ramps shift by 5 - divide bits
    p.cOSC808_FRASTER = 8;                  // a single partial
    vi().cFIRST_I = 0;
    const int32_t before = vii().cOSC2_FRQ_II;
    ticks(1);
    EXPECT_EQ(vii().cOSC2_FRQ_D, vi().cOSC2_FRQD_I - before);  // no shift at all
    EXPECT_EQ(vii().cOSC808_OSCMUTE, 1);
    p.cOSC808_FRASTER = 42;
    ticks(1);
    EXPECT_EQ(vii().cOSC808_OSCMUTE, 63);
    p.cSMPL_DIVIDE = -4;
    ticks(1);
    EXPECT_EQ(vii().cOSC2_FRQ_D, (vi().cOSC2_FRQD_I - vii().cOSC2_FRQ_II) >> 5);
}

// A spectral partial's bit in the table mask says that all four of its tables are set: the
// sample step then reads them without testing each pointer. Setting one partial's tables
// leaves the other bits as they are.
TEST_F(AudioPrepare, SpectralTableMaskFollowsThePartialsTables) {
    CTLWaves& waves = synth->partTables[0].TLWaves;
    const float* const setB = waves.iAFSWTBaseB.load();
    ASSERT_NE(waves.iAFSWTBaseA.load(), nullptr);
    ASSERT_NE(setB, nullptr);
    sVoiceII& w = vii();
    struct Case {
        const float* setB;
        int32_t before, after;
    };
    const Case cases[] = {
        {setB, 0b100000, 0b100100},     // tables set: the bit comes on
        {setB, 0b100100, 0b100100},     // and stays on
        {nullptr, 0b100100, 0b100000},  // set B missing: off
        {nullptr, 0b011011, 0b011011},  // already off
    };
    for (const Case& c : cases) {
        waves.iAFSWTBaseB.store(c.setB);
        w.cOSC808_TABLED = c.before;
        synth->_OSC808_OneOsc(0, &w, 2, 1.0f, 0.5f);
        EXPECT_EQ(w.cOSC808_TABLED, c.after) << c.before;
        EXPECT_EQ(w.cOSC808_WBTO[2] != nullptr, c.setB != nullptr);
    }
    waves.iAFSWTBaseB.store(setB);
}

// The float ramps of the mixer, the filter coefficients and the modulator outputs run four
// at a time; each lane must give what the one-at-a-time rule gives, bit for bit, for values
// that take the unusual paths: signed zeros, denormals, infinities, NaN and huge values.
TEST_F(AudioPrepare, FourLaneRampsFollowTheRuleForEveryValue) {
    const float inf = kInf;
    const float nan = kNaN;
    const struct {
        float target, running;
    } values[] = {
        {0.6f, 0.25f}, {-0.0f, 0.0f}, {0.0f, -0.0f},  {nan, 0.5f},     {inf, 0.2f},     {-inf, -0.3f},
        {1e-40f, 0.0f}, {3e38f, -3e38f}, {0.3f, nan}, {0.1f, 0.95f}, {-2e-39f, 1e-41f}, {0.4f, inf},
    };
    constexpr int kValues = static_cast<int>(std::size(values));
    struct Ramp {
        int target;  // slot in the control record
        int running, step;  // slots in the audio record
        float jump;  // larger steps jump; 0: never
    };
    std::vector<Ramp> ramps;
    for (int i = 0; i < 5; ++i)
        ramps.push_back({VI::cMIX1_LEVEL + i, VII::cMIX1_LEVEL_II + 2 * i, VII::cMIX1_LEVEL_D + 2 * i, 0.3f});
    for (int i = 0; i < 7; ++i) {
        ramps.push_back({VI::cFLT_IIR_A0_I + i, VII::cFLT_IIR_A0_II + 2 * i, VII::cFLT_IIR_A0_D + 2 * i, 0.0f});
        ramps.push_back({VI::cFLT2_IIR_A0_I + i, VII::cFLT2_IIR_A0_II + 2 * i, VII::cFLT2_IIR_A0_D + 2 * i, 0.0f});
    }
    const int megValues[] = {VI::cEG1_V_I, VI::cEG2_V_I, VI::cEG3_V_I, VI::cEG4_V_I};
    for (int i = 0; i < 4; ++i) {
        ramps.push_back({megValues[i], VII::cMEG1_OUT + i, VII::cMEG1_D + i, 0.0f});
        ramps.push_back({VI::cADSR1_I + 2 * i, VII::cEG1_OUT + i, VII::cEG1_D + i, 0.5f});
        ramps.push_back({VI::cLFO1_I + i, VII::cLFO1_OUT + i, VII::cLFO1_D + i, 0.0f});
    }

    part().cMUTEMODUL = part(1).cMUTEMODUL = 0;
    part().cFLT_TYP = part().cFLT2_TYP = 0;  // two-stage filters: the types that step coefficients
    sVoiceI& v = vi();
    sVoiceII& w = vii();
    float* const audio = reinterpret_cast<float*>(&w);
    const float k = part().cSMPL_MOD_D;
    for (int shift = 0; shift < kValues; ++shift) {
        v.cFIRST_I = 0;
        v.cFLT_CHANGE_I = v.cFLT2_CHANGE_I = 0;
        for (size_t r = 0; r < ramps.size(); ++r) {
            const auto& value = values[(shift + r) % kValues];
            v.setSlot(ramps[r].target, value.target);
            audio[ramps[r].running] = value.running;
        }
        synth->_Modulation4CPP();
        for (size_t r = 0; r < ramps.size(); ++r) {
            const auto& value = values[(shift + r) % kValues];
            const float t = value.target, ii = value.running;
            const float to = std::isfinite(t) ? t : ii;
            const bool jumps = ramps[r].jump > 0.0f && !(std::fabs(t - ii) <= ramps[r].jump);
            const float running = jumps ? to : ii;
            const float step = jumps ? 0.0f : (to - ii) * k;
            EXPECT_EQ(bits(audio[ramps[r].running]), bits(running)) << "ramp " << r << " value " << t << ", " << ii;
            EXPECT_EQ(bits(audio[ramps[r].step]), bits(step)) << "ramp " << r << " value " << t << ", " << ii;
        }
    }
}

// The one-at-a-time float ramps test the target's finiteness with a branch: for the unusual
// values their steps must still be the rule's, bit for bit.
TEST_F(AudioPrepare, SingleFloatRampsFollowTheRuleForEveryValue) {
    const struct {
        float target, running;
    } values[] = {
        {0.6f, 0.25f},  {-0.0f, 0.0f},   {0.0f, -0.0f}, {kNaN, 0.5f},      {kInf, 0.2f}, {-kInf, -0.3f},
        {1e-40f, 0.0f}, {3e38f, -3e38f}, {0.3f, kNaN},  {-2e-39f, 1e-41f}, {0.4f, kInf}, {1e38f, 0.0f},
    };
    const struct {
        float sVoiceI::*target;
        float scale;
        float sVoiceII::*running;
        float sVoiceII::*step;
    } ramps[] = {
        {&sVoiceI::cWS_LEVEL, 1.0f, &sVoiceII::cWS_LEVEL_II, &sVoiceII::cWS_LEVEL_D},
        {&sVoiceI::cCROSSFADE, 1.0f, &sVoiceII::cCROSSFADE_II, &sVoiceII::cCROSSFADE_D},
        {&sVoiceI::cAMP_OVERDRIVE, 2048.0f, &sVoiceII::cAMP_OVERDRIVE_II, &sVoiceII::cAMP_OVERDRIVE_D},
        {&sVoiceI::cFLT_DRIVE, 1024.0f, &sVoiceII::cFLT_DRIVE_II, &sVoiceII::cFLT_DRIVE_D},
    };
    part().cMUTEMODUL = part(1).cMUTEMODUL = 0;
    sVoiceI& v = vi();
    sVoiceII& w = vii();
    const float k = part().cSMPL_MOD_D;
    for (const auto& value : values) {
        v.cFIRST_I = 0;
        v.cFLT_CHANGE_I = 0;
        for (const auto& r : ramps) {
            v.*r.target = value.target;
            w.*r.running = value.running;
        }
        synth->_Modulation4CPP();
        for (const auto& r : ramps) {
            const float t = r.scale * value.target, ii = value.running;
            const float step = ((std::isfinite(t) ? t : ii) - ii) * k;
            EXPECT_EQ(bits(w.*r.step), bits(step)) << r.scale << " " << value.target << ", " << ii;
        }
    }
}

// The integer ramps hold their step to the int range (only an unshifted step can leave it)
// and snap to the target when the step is 0: for every shift and extreme increments the
// running value and the step must be the plain rule's, whatever step the last block left (a
// ramp already at its target keeps its record only when that step was 0 too).
TEST_F(AudioPrepare, IncrementRampsHoldTheirStepsForEveryShift) {
    const struct {
        int32_t target, running, lastStep;
    } values[] = {
        {INT32_MAX, INT32_MIN, 0},
        {INT32_MIN, INT32_MAX, 0},
        {INT32_MAX, -1, 0},
        {-2, INT32_MAX, 0},
        {INT32_MIN, 1, 0},
        {5, 3, 0},
        {3, 5, 0},
        {-1, 0, 0},
        {0, -31, 0},
        {100, 100, 0},
        {100, 100, 7},
        {-5, -5, INT32_MIN},
        {0, 0, -1},
        {INT32_MAX, INT32_MAX, INT32_MAX},
        {4, 3, 0},
    };
    part().cMUTEMODUL = part(1).cMUTEMODUL = 0;
    sVoiceI& v = vi();
    sVoiceII& w = vii();
    for (int divide = 0; divide <= 5; ++divide) {
        part().cSMPL_DIVIDE = divide;
        const int shift = 5 - divide;
        for (const auto& value : values) {
            v.cFIRST_I = 0;
            v.cOSC1_FRQD_I = v.cOSC2_FRQD_I = value.target;
            w.cOSC1_FRQ_II = w.cOSC2_FRQ_II = value.running;
            w.cOSC1_FRQ_D = w.cOSC2_FRQ_D = value.lastStep;
            synth->_Modulation4CPP();
            const int64_t step = (static_cast<int64_t>(value.target) - value.running) >> shift;
            const int32_t held = static_cast<int32_t>(std::clamp<int64_t>(step, INT32_MIN, INT32_MAX));
            const int32_t running = held == 0 ? value.target : value.running;
            EXPECT_EQ(w.cOSC1_FRQ_D, held) << shift << " " << value.target << ", " << value.running;
            EXPECT_EQ(w.cOSC2_FRQ_D, held) << shift << " " << value.target << ", " << value.running;
            EXPECT_EQ(w.cOSC1_FRQ_II, running) << shift << " " << value.target << ", " << value.running;
            EXPECT_EQ(w.cOSC2_FRQ_II, running) << shift << " " << value.target << ", " << value.running;
        }
    }
}

// The pitch conversion holds the table position without branches; for every pitch, the
// unusual ones included, it must give the increment the plain lookup gives.
TEST_F(AudioPrepare, IncrementsFollowThePlainLookupForEveryPitch) {
    const float pitches[] = {0.0f, -0.0f,      1e-45f, -1e-45f, 1.0f / 4096.0f, 0.5f,  0.75f, 0.99999994f,
                             1.0f, 1.0000001f, 3e38f,  -3e38f,  kInf,           -kInf, kNaN,  -2e-39f};
    const sSegment* table = TLParameter.table(T::FrqLogtoIncr);
    part().cMUTEMODUL = part(1).cMUTEMODUL = 0;
    sVoiceI& v = vi();
    for (float pitch : pitches) {
        // -0 added to the pitch leaves every pitch as it is, -0 included.
        v.cMASTER_FRQ_I = -0.0f;
        v.cOSC1_FRQ_I = v.cOSC2_FRQ_I = v.cOSC3_FRQ_I = pitch;
        synth->_Modulation3CPP();
        const int32_t expected = morv::fastTruncToInt(lookup(table, 4096, pitch));
        EXPECT_EQ(v.cOSC1_FRQD_I, expected) << pitch;
        EXPECT_EQ(v.cOSC2_FRQD_I, expected) << pitch;
        EXPECT_EQ(v.cOSC3_FRQD_I, expected) << pitch;
    }
}

// FM depths and pan roots are held finite before they are ramped, so their ramps skip the
// finiteness test: the steps must still be those of the one-at-a-time rule.
TEST_F(AudioPrepare, HeldDepthsAndPansRampByTheRule) {
    const float values[] = {0.25f, -0.0f, 1e-40f, -1e-40f, 3e38f, -3e38f, kInf, -kInf, kNaN};
    part().cMUTEMODUL = part(1).cMUTEMODUL = 0;
    sVoiceI& v = vi();
    sVoiceII& w = vii();
    const float k = part().cSMPL_MOD_D;
    const auto step = [k](float target, float running) {
        return ((std::isfinite(target) ? target : running) - running) * k;
    };
    for (float value : values) {
        v.cFIRST_I = 0;
        v.cOSC2_FMA = value;
        v.cAMP_PAN = value;
        v.cAMP_PAN_SMOOTHED = 0.5f;
        w.cOSC2_FMA_II = 0.125f;
        w.cAMP_PAN_L_II = w.cAMP_PAN_R_II = 0.5f;
        synth->_Modulation4CPP();
        const float depth = std::isnan(value) || value <= 0.0f ? 0.0f : std::min(value, 8.0f * 16777216.0f);
        EXPECT_EQ(bits(w.cOSC2_FMA_D), bits(step(depth * 5.092958f, 0.125f))) << value;
        float pan = 0.5f + 0.025f * (value - 0.5f);
        if (!std::isfinite(pan)) pan = 0.5f;
        EXPECT_EQ(bits(w.cAMP_PAN_L_D), bits(step(std::sqrt(std::fabs(pan)), 0.5f))) << value;
        EXPECT_EQ(bits(w.cAMP_PAN_R_D), bits(step(std::sqrt(std::fabs(1.0f - pan)), 0.5f))) << value;
    }
}

}  // namespace
