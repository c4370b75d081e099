// The voice's processing stages on prepared records: the oversampled shaper, the waveguide
// strings, the filter types (two-stage, ladders, high-pass), the formant filter, the terrain
// filter, the envelope ramps and the amplifier with its silence test.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "VoicePathSupport.h"
#include "engine/CTLParameter.h"

namespace {

using namespace voicepath;

class VoiceStages : public VoicePath {
  protected:
    // Peak magnitude of a field over the last `measure` of `total` samples of a sine of
    // `hz` (amplitude `amp`) written into LFO 1, one step per sample.
    template <typename Step>
    float sinePeak(float hz, float amp, int total, int measure, const float& field, Step step) {
        sVoiceII& w = synth->vii[0];
        float peak = 0.0f;
        for (int i = 0; i < total; ++i) {
            w.cLFO1_OUT = amp * static_cast<float>(std::sin(2 * kPi * hz * i / 44100.0));
            step();
            if (i >= total - measure) peak = std::max(peak, std::fabs(field));
        }
        return peak;
    }
};

// ---------------------------------------------------------------- shaper

TEST_F(VoiceStages, ShaperWithAStraightCurveScalesByItsLevel) {
    // A curve with value = sample: the chain is linear, so only the level shows.
    static const std::vector<float> straight = [] {
        std::vector<float> t(8192);
        for (int k = 0; k < 4096; ++k) t[2 * k] = 1.0f / 2048.0f;
        return t;
    }();
    sVoiceII& w = voice();
    part().cWS1_INP = VII::cLFO1_OUT;
    part().cWS1_SHBASE_PTR = straight.data();
    synth->_beginBlockTables();
    w.cWS_LEVEL_II = 0.4f;
    w.cWS_LEVEL_D = 0.1f;
    synth->_SHAPER(0);
    EXPECT_FLOAT_EQ(w.cWS_LEVEL_II, 0.5f);
    w.cWS_LEVEL_D = 0.0f;
    EXPECT_NEAR(sinePeak(1000.0f, 0.2f, 4000, 441, w.cWS1_OUT, [&] { synth->_SHAPER(0); }), 0.1f, 0.002f);
}

TEST_F(VoiceStages, ShaperWithoutACurveKeepsItsOutput) {
    sVoiceII& w = voice();
    w.cWS1_OUT = 0.3f;
    w.cWS_LEVEL_D = 0.25f;
    synth->_SHAPER(0);
    EXPECT_EQ(w.cWS1_OUT, 0.3f);
    EXPECT_EQ(w.cWS_LEVEL_II, 0.25f);
}

// The editable curve is rebuilt aside and republished; the render side takes the new one at
// the next block although the part still holds the pointer of the old one.
TEST_F(VoiceStages, ShaperFollowsARebuiltCustomCurveAtTheNextBlock) {
    float values[CTLShapes::kCustomValues] = {};
    CTLShapes& shapes = synth->partTables[0].TLShapes;
    shapes.RecalcShape(values, CTLShapes::kHarmonic);  // silent
    synth->setValue(182, 0.0f);
    const float* selected = part().cWS1_SHBASE_PTR;
    ASSERT_EQ(selected, shapes.customShape());

    voice();
    part().cWS1_INP = VII::cLFO1_OUT;
    synth->vii[0].cWS_LEVEL_II = 0.5f;
    synth->_beginBlockTables();
    EXPECT_LT(sinePeak(1000.0f, 0.2f, 2000, 441, synth->vii[0].cWS1_OUT, [&] { synth->_SHAPER(0); }), 1e-6f);

    values[1] = 1.0f;  // the fundamental alone: a straight line through the origin
    shapes.RecalcShape(values, CTLShapes::kHarmonic);
    ASSERT_NE(shapes.customShape(), selected);
    EXPECT_EQ(part().cWS1_SHBASE_PTR, selected);
    synth->_beginBlockTables();
    EXPECT_NEAR(sinePeak(1000.0f, 0.2f, 4000, 441, synth->vii[0].cWS1_OUT, [&] { synth->_SHAPER(0); }), 0.1f,
                0.002f);
}

// ---------------------------------------------------------------- waveguide

class Waveguide : public VoiceStages {
  protected:
    void SetUp() override {
        VoiceStages::SetUp();
        sVoiceII& w = voice();
        part().cWG_1_INP = VII::cLFO1_OUT;
        w.cWG_LEVEL_II = 1.0f;
    }
    // cWG_OUT1 over n samples after a unit impulse at sample 0.
    std::vector<float> impulse(int n, const float& field) {
        std::vector<float> out(n);
        for (int i = 0; i < n; ++i) {
            synth->vii[0].cLFO1_OUT = i == 0 ? 1.0f : 0.0f;
            synth->_WGMorv3(0);
            out[i] = field;
        }
        return out;
    }
    static int firstNonZero(const std::vector<float>& v) {
        for (size_t i = 0; i < v.size(); ++i)
            if (v[i] != 0.0f) return static_cast<int>(i);
        return -1;
    }
};

// The string delays by its length plus the all-pass, which is one sample at coefficient 0.
TEST_F(Waveguide, DelayLengthInWholeSamples) {
    struct Case {
        int32_t length, delay;
    } cases[] = {
        {0, 2},  // not the whole line: the shortest string is one sample
        {-5, 2}, {1, 2}, {5, 6}, {100, 101}, {8191, 8192}, {9000, 8192},
    };
    for (const Case& c : cases) {
        SetUp();
        synth->vii[0].cWG_FRQ_II = c.length;
        const std::vector<float> out = impulse(8200, synth->vii[0].cWG_OUT1);
        EXPECT_EQ(firstNonZero(out), c.delay) << c.length;
        EXPECT_EQ(out[c.delay], 1.0f) << c.length;
    }
}

TEST_F(Waveguide, AllPassAndDampingShapeTheReturn) {
    sVoiceII& w = synth->vii[0];
    w.cWG_FRQ_II = 10;
    w.cWG_FRQ_D = 0.3f;      // all-pass coefficient
    w.cWG_CUTOFF_II = 0.5f;  // damping
    const std::vector<float> out = impulse(13, w.cWG_OUT1);
    EXPECT_FLOAT_EQ(out[10], 0.5f * 0.3f);
    EXPECT_FLOAT_EQ(out[11], 0.5f * (1.0f - 0.09f) + 0.5f * 0.3f);
}

TEST_F(Waveguide, FeedbackRecirculatesTheStringOrTheSelectedField) {
    sVoiceII& w = synth->vii[0];
    w.cWG_FRQ_II = 10;
    w.cWG_FEEDBACK_II = 0.5f;
    part().cWG_2_INP = VII::cWG_OUT;  // each string feeds back its own output
    std::vector<float> out = impulse(34, w.cWG_OUT1);
    EXPECT_EQ(out[11], 1.0f);
    EXPECT_EQ(out[22], 0.5f);
    EXPECT_EQ(out[33], 0.25f);

    SetUp();
    synth->vii[0].cWG_FRQ_II = 10;
    synth->vii[0].cWG_FEEDBACK_II = 0.5f;
    part().cWG_2_INP = VII::cLFO2_OUT;
    synth->vii[0].cLFO2_OUT = 0.1f;
    out = impulse(25, synth->vii[0].cWG_OUT1);
    EXPECT_FLOAT_EQ(out[11], 1.0f + 0.05f);
    EXPECT_FLOAT_EQ(out[21], 0.05f);
}

TEST_F(Waveguide, ThreeStringsHearTheExcitationLaterAndSumAtHalfLevel) {
    sVoiceII& w = synth->vii[0];
    w.cWG_FRQ_II = w.cWG2_FRQ_II = w.cWG3_FRQ_II = 10;
    w.cWG_OUT2 = w.cWG_OUT3 = 0.3f;
    std::vector<float> single = impulse(12, w.cWG_OUT);
    EXPECT_NEAR(single[11], 1.0f, 0.003f);  // one string at full level (after the DC blocker)
    EXPECT_EQ(w.cWG_OUT2, 0.3f);            // the others rest
    EXPECT_EQ(w.cWG_OUT3, 0.3f);

    SetUp();
    sVoiceII& t = synth->vii[0];
    part().cWG_3X = 1;
    t.cWG_FRQ_II = t.cWG2_FRQ_II = t.cWG3_FRQ_II = 10;
    std::vector<float> sum(200), second(200), third(200);
    for (int i = 0; i < 200; ++i) {
        t.cLFO1_OUT = i == 0 ? 1.0f : 0.0f;
        synth->_WGMorv3(0);
        sum[i] = t.cWG_OUT;
        second[i] = t.cWG_OUT2;
        third[i] = t.cWG_OUT3;
    }
    EXPECT_EQ(firstNonZero(second), 11 + 79);
    EXPECT_EQ(firstNonZero(third), 11 + 157);
    EXPECT_NEAR(sum[11], 0.5f, 0.003f);
    EXPECT_NEAR(sum[90], 0.5f, 0.003f);
}

TEST_F(Waveguide, DamperConditionsTheExcitation) {
    sVoiceII& w = synth->vii[0];
    part().cWG_DAMPER = 1;
    synth->vi[0].cWG_RCOEFF = 0.5f;
    synth->vi[0].cWG_DC_A = 1.0f;
    synth->vi[0].cWG_DC_B = 0.0f;
    w.cWG_FRQ_II = 4;
    const std::vector<float> out = impulse(7, w.cWG_OUT1);
    EXPECT_FLOAT_EQ(out[5], 4.0f * 0.5f);  // half through the low-pass, four times after it
    EXPECT_FLOAT_EQ(out[6], 4.0f * (0.25f - 0.5f));
}

// ---------------------------------------------------------------- filters

class Filter : public VoiceStages {
  protected:
    void SetUp() override {
        VoiceStages::SetUp();
        sVoiceII& w = voice();
        part().cFLT_INP = VII::cLFO1_OUT;
        part().cFLT2_INP = VII::cLFO1_OUT;
        // A drive of 1024 keeps the saturation table in its straight part (slope 2 / 2048):
        // the driven input e equals the input.
        w.cFLT_DRIVE_II = 1024.0f;
        w.cFLT2_DRIVE_II = 1024.0f;
        w.cZERO_OUT = 0.0f;
    }
    float run(int n, float x, bool alternate = false) {
        for (int i = 0; i < n; ++i) {
            synth->vii[0].cLFO1_OUT = alternate && (i & 1) ? -x : x;
            synth->_FILTER1(0);
        }
        return synth->vii[0].cFLT_OUT;
    }
    // Stage 1: 0.1 (1 + 2 z^-1 + z^-2) / (1 - 0.5 z^-1 + 0.1 z^-2), DC gain 2/3; stage 2:
    // 0.2 (1 + 2 z^-1 + z^-2) / (1 - 0.3 z^-1 - 0.1 z^-2), DC gain 4/3.
    void twoStage() {
        sVoiceII& w = synth->vii[0];
        part().cFLT_TYP = 0;
        part().cFLT_IIR_B0 = 2.0f;
        part().cFLT_IIR_B1 = 2.0f;
        w.cFLT_IIR_A0_II = 0.1f;
        w.cFLT_IIR_C0_II = 0.5f;
        w.cFLT_IIR_D0_II = -0.1f;
        w.cFLT_IIR_A1_II = 0.2f;
        w.cFLT_IIR_C1_II = 0.3f;
        w.cFLT_IIR_D1_II = 0.1f;
        w.cFLT_GAIN_II = 1.5f;
    }
};

TEST_F(Filter, TwoStagesInSeries) {
    twoStage();
    part().cFLT_INP2 = VII::cFLT_SUBOUT;
    EXPECT_NEAR(run(3000, 0.25f), 1.5 * 0.25 * (2.0 / 3.0) * (4.0 / 3.0), 1e-5);
    EXPECT_NEAR(synth->vii[0].cFLT_SUBOUT, 0.25 * 2.0 / 3.0, 1e-5);
    EXPECT_FLOAT_EQ(synth->vii[0].cWS3_OUT, 0.25f);   // the driven input
    EXPECT_NEAR(run(3000, 0.25f, true), 0.0f, 1e-5);  // both numerators vanish at Nyquist
}

TEST_F(Filter, TwoStagesSideBySide) {
    twoStage();
    part().cFLT_INP2 = VII::cLFO1_OUT;      // stage 2 takes the raw input
    part().cFLT_INPSUM = VII::cFLT_SUBOUT;  // stage 1 is added to it
    EXPECT_NEAR(run(3000, 0.25f), 1.5 * (0.25 * 4.0 / 3.0 + 0.25 * 2.0 / 3.0), 1e-5);
}

TEST_F(Filter, TwoStageResonanceFeedsTheOutputBack) {
    twoStage();
    part().cFLT_INP2 = VII::cFLT_SUBOUT;
    sVoiceII& w = synth->vii[0];
    w.cFLT_RESON_II = 0.2f;
    w.cFLT_RESON_D = 0.1f;
    run(1, 0.25f);
    EXPECT_FLOAT_EQ(w.cFLT_RESON_II, 0.3f);
    EXPECT_FLOAT_EQ(w.cFLT_RESOINP, 0.3f * w.cFLT_OUT / 1.5f);
    // The next driven input carries it: e = input + resonance.
    run(1, 0.25f);
    EXPECT_GT(w.cWS3_OUT, 0.25f);
}

// Two voice records alike field by field, bit for bit, except that two NaNs are alike: which of
// two NaN operands an addition passes on follows the operand order the compiler picks, and C++
// leaves that open (a NaN never leaves a ladder: its limiter turns it into silence).
bool sameRecords(const sVoiceII& a, const sVoiceII& b) {
    float x[sizeof(sVoiceII) / sizeof(float)], y[sizeof x / sizeof(float)];
    static_assert(sizeof x == sizeof(sVoiceII));
    std::memcpy(x, &a, sizeof x);
    std::memcpy(y, &b, sizeof y);
    for (size_t i = 0; i < std::size(x); ++i) {
        if (std::memcmp(&x[i], &y[i], sizeof(float)) != 0 && !(std::isnan(x[i]) && std::isnan(y[i]))) return false;
    }
    return true;
}

// The loop of voices side by side steps the filters through their own entry, given the part
// and the scope's choice: it must step a voice bit for bit as the plain entry does, for every
// type, with the ladders' cutoff ramping through the limiter's segments, and for inputs that
// overflow the filters (huge values, the infinities, NaN last) or are denormal or signed zeros.
TEST_F(Filter, TheSideBySideEntryStepsAsThePlainEntry) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float edges[] = {-0.0f, 0.0f, std::numeric_limits<float>::denorm_min(), -1e-40f, 1.9f, -1.9f,
                           3e38f, -3e38f, kInf, -kInf, std::numeric_limits<float>::quiet_NaN()};
    struct Case {
        int filter, type;
    } cases[] = {{1, 6}, {1, 7}, {1, 8}, {1, 0}, {2, 6}, {2, 7}, {2, 8}, {2, 0}};
    const int k = 2;  // not the first part, so that a lookup of the wrong part shows
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(testing::Message() << "filter " << c.filter << " type " << c.type);
        twoStage();
        part(k) = part(0);
        part(0) = sPart{};
        const bool first = c.filter == 1;
        (first ? part(k).cFLT_TYP : part(k).cFLT2_TYP) = c.type;
        part(k).cFLT2_IIR_B0 = part(k).cFLT_IIR_B0;
        part(k).cFLT2_IIR_B1 = part(k).cFLT_IIR_B1;
        part(k).cFLT_INP2 = VII::cFLT_SUBOUT;
        part(k).cFLT2_INP2 = VII::cFLT2_SUBOUT;
        for (int v = 0; v < 2; ++v) {
            for (FO_HPF* highpass : {&synth->hpfilter[v], &synth->hpfilter2[v]}) {
                highpass->m_coeffs[0] = 0.95f;
                highpass->m_coeffs[1] = -0.95f;
                highpass->m_coeffs[3] = -0.9f;
            }
        }
        sVoiceII& w = voice(0, k);
        voice(1, k);
        w.cFLT2_IIR_A0_II = w.cFLT_IIR_A0_II;
        w.cFLT2_IIR_C0_II = w.cFLT_IIR_C0_II;
        w.cFLT2_IIR_A1_II = w.cFLT_IIR_A1_II;
        w.cFLT2_GAIN_II = w.cFLT_GAIN_II;
        (first ? w.cFLT_CUTOFF_II : w.cFLT2_CUTOFF_II) = 0.3f;
        (first ? w.cFLT_CUTOFF_D : w.cFLT2_CUTOFF_D) = 0.002f;
        (first ? w.cFLT_RESON_II : w.cFLT2_RESON_II) = 0.3f;
        (first ? w.cFLT_SHIFT_II : w.cFLT2_SHIFT_II) = 0.1f;
        (first ? w.cFLT_GAIN_II : w.cFLT2_GAIN_II) = 3.0f;
        synth->vi[0].cFLT_CUTOFF = synth->vi[0].cFLT2_CUTOFF = 0.45f;
        synth->vi[0].cFLT_RESON = synth->vi[0].cFLT2_RESON = 0.7f;
        synth->vii[1] = w;
        synth->vi[1] = synth->vi[0];
        const morv::voice::Inputs in = morv::voice::Inputs::of(part(k));
        // A loud sine for the limiters to work on, then each edge value between ordinary samples.
        std::vector<float> inputs;
        for (int i = 0; i < 300; ++i) inputs.push_back(1.5f * static_cast<float>(std::sin(0.05 * i)));
        for (float edge : edges) inputs.insert(inputs.end(), {edge, 0.5f, -0.25f});
        bool sounded = false;
        for (size_t i = 0; i < inputs.size(); ++i) {
            synth->vii[0].cLFO1_OUT = synth->vii[1].cLFO1_OUT = inputs[i];
            first ? synth->_FILTER1(0) : synth->_FILTER2(0);
            first ? synth->_FILTER1(1, in, k, false) : synth->_FILTER2(1, in, k, false);
            ASSERT_TRUE(sameRecords(synth->vii[0], synth->vii[1])) << "sample " << i;
            sounded = sounded || std::fabs(first ? w.cFLT_OUT : w.cFLT2_OUT) > 0.01f;
        }
        EXPECT_TRUE(sounded);
    }
}

TEST_F(Filter, DriveSaturates) {
    twoStage();
    sVoiceII& w = synth->vii[0];
    w.cFLT_DRIVE_II = 1e7f;
    for (float x : {1.0f, -1.0f, 1e6f, -1e6f}) {
        run(1, x);
        EXPECT_LE(std::fabs(w.cWS3_OUT), 1.8f) << x;
    }
}

// The ladder types: the first sample from rest puts A^4 e (A^3 e) into every stage and feeds
// k w back, k = -1024 res L(c); the output leaves the per-voice limiter its look-ahead later.
TEST_F(Filter, LadderTypes) {
    struct Case {
        int filter, type;
        bool ramped;  // filter 1 type 6 follows the ramps; the others the control record
    } cases[] = {{1, 6, true}, {1, 7, false}, {2, 6, false}, {2, 7, false}};
    for (const Case& c : cases) {
        SetUp();
        sVoiceII& w = synth->vii[0];
        sVoiceI& control = synth->vi[0];
        const bool first = c.filter == 1;
        (first ? part().cFLT_TYP : part().cFLT2_TYP) = c.type;
        (first ? w.cFLT_CUTOFF_II : w.cFLT2_CUTOFF_II) = 0.5f;
        (first ? w.cFLT_CUTOFF_D : w.cFLT2_CUTOFF_D) = 0.01f;
        (first ? w.cFLT_RESON_II : w.cFLT2_RESON_II) = 0.3f;
        (first ? w.cFLT_SHIFT_II : w.cFLT2_SHIFT_II) = 0.1f;
        (first ? w.cFLT_GAIN_II : w.cFLT2_GAIN_II) = 2.0f;
        (first ? control.cFLT_CUTOFF : control.cFLT2_CUTOFF) = 0.4f;
        (first ? control.cFLT_RESON : control.cFLT2_RESON) = 0.6f;
        const double cut = c.ramped ? 0.51f : 0.4f;
        const double cutoff = cut + 0.2 * 0.1f * 0.25;
        const float res = c.ramped ? 0.3f : 0.6f;
        const float a = TLParameter.lookup(CTLParameter::Table::LP6dBCutoffToA, static_cast<float>(cutoff));
        const float k = -1024.0f * res *
                        TLParameter.lookup(c.type == 6 ? CTLParameter::Table::CutoffToReson24cc
                                                       : CTLParameter::Table::CutoffToReson18cc,
                                           static_cast<float>(cutoff));
        const float stages = c.type == 6 ? a * a * a * a * 0.25f : a * a * a * 0.25f;

        const int latency = (first ? synth->filter1Limiter[0] : synth->filter2Limiter[0]).latency();
        std::vector<float> out;
        for (int i = 0; i <= latency; ++i) {
            w.cLFO1_OUT = i == 0 ? 0.25f : 0.0f;
            first ? synth->_FILTER1(0) : synth->_FILTER2(0);
            out.push_back(first ? w.cFLT_OUT : w.cFLT2_OUT);
            if (i == 0) {
                SCOPED_TRACE(testing::Message() << "filter " << c.filter << " type " << c.type);
                EXPECT_NEAR(first ? w.cFLT_OLD3 : w.cFLT2_OLD3, stages, 1e-4 * std::fabs(stages));
                EXPECT_NEAR(first ? w.cFLT_RESOINP : w.cFLT2_RESOINP, k * stages,
                            1e-4 * std::fabs(k * stages));
                if (!c.ramped) {
                    EXPECT_NEAR(first ? w.cFLT_RESON_II : w.cFLT2_RESON_II, k, 1e-4 * std::fabs(k));
                }
            }
        }
        for (int i = 0; i < latency; ++i) EXPECT_EQ(out[i], 0.0f) << i;
        // Gain 2, then the DC blocker takes 0.2 %.
        EXPECT_NEAR(out[latency], 2.0f * stages * 0.998f, 1e-4) << c.filter << " " << c.type;
    }
}

// A runaway input (NaN, infinite, huge) indexes the saturation and cutoff tables within their
// bounds, and a NaN is not turned into a number by the pair it picks: it reaches the feedback,
// while the limiter keeps the output finite.
TEST_F(Filter, RunawayInputsStayInsideTheTables) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int type : {6, 7}) {
        for (float x : {nan, inf, -inf, 3e38f, -3e38f}) {
            SetUp();
            part().cFLT_TYP = type;
            sVoiceII& w = synth->vii[0];
            w.cFLT_CUTOFF_II = 0.5f;
            w.cFLT_SHIFT_II = 0.5f;  // the input moves the cutoff too
            run(4, x);
            EXPECT_TRUE(std::isfinite(w.cFLT_OUT)) << type << " " << x;
            if (x != x) {
                EXPECT_TRUE(std::isnan(w.cFLT_RESOINP)) << type;
            }
        }
    }
}

TEST_F(Filter, FirstOrderHighPassRunsWithoutBlockerOrLimiter) {
    part().cFLT_TYP = 8;
    synth->hpfilter[0].m_coeffs[0] = 1.0f;  // a straight wire first: no delay anywhere
    EXPECT_FLOAT_EQ(run(1, 0.25f), 0.25f);

    synth->hpfilter[0] = FO_HPF{};
    const float k = 0.9f;  // a real high-pass: DC goes
    synth->hpfilter[0].m_coeffs[0] = (1 + k) / 2;
    synth->hpfilter[0].m_coeffs[1] = -(1 + k) / 2;
    synth->hpfilter[0].m_coeffs[3] = -k;
    EXPECT_NEAR(run(500, 0.25f), 0.0f, 1e-6);
    EXPECT_NEAR(std::fabs(run(500, 0.25f, true)), 0.25f, 1e-5);  // Nyquist passes
}

// ---------------------------------------------------------------- formant and terrain

TEST_F(VoiceStages, ParallelFormantSectionIsABandPassOfUnitPeak) {
    sVoiceII& w = voice();
    part().cFF_INP = VII::cLFO1_OUT;
    const double r = 0.99, f0 = 1000.0;
    w.cFF1_IIR_A_II = static_cast<float>((1 - r * r) / 2);
    w.cFF1_IIR_B_II = static_cast<float>(2 * r * std::cos(2 * kPi * f0 / 44100.0));
    w.cFF1_IIR_C_II = static_cast<float>(r * r);
    w.cFF_DEPTH_II = 1.0f;
    EXPECT_NEAR(sinePeak(1000.0f, 0.2f, 8000, 441, w.cFF_OUT, [&] { synth->_FORMANT(0); }), 0.2f, 0.004f);
    EXPECT_LT(sinePeak(4000.0f, 0.2f, 8000, 441, w.cFF_OUT, [&] { synth->_FORMANT(0); }), 0.02f);

    // Depth mixes wet and dry: at 0 the input passes untouched.
    w.cFF_DEPTH_II = 0.0f;
    w.cLFO1_OUT = 0.37f;
    synth->_FORMANT(0);
    EXPECT_EQ(w.cFF_OUT, 0.37f);
}

TEST_F(VoiceStages, SerialFormantSectionsFilterEachOther) {
    sVoiceII& w = voice();
    part().cFF_INP = VII::cLFO1_OUT;
    part().cFF_TYP = 1;
    // Each section y = A u + A u[n-2]: DC gain 2A, a zero at a quarter of the rate.
    for (float* a : {&w.cFF1_IIR_A_II, &w.cFF2_IIR_A_II, &w.cFF3_IIR_A_II}) *a = 0.5f;
    w.cFF_DEPTH_II = 1.0f;
    for (int i = 0; i < 20; ++i) {
        w.cLFO1_OUT = 0.3f;
        synth->_FORMANT(0);
    }
    EXPECT_FLOAT_EQ(w.cFF_OUT, 0.3f);
    EXPECT_LT(sinePeak(11025.0f, 0.3f, 200, 20, w.cFF_OUT, [&] { synth->_FORMANT(0); }), 1e-4f);
}

TEST_F(VoiceStages, TerrainTicksTheVoicesFilterWithTheSelectedInput) {
    sVoiceII& w = voice();
    part().cTERRAIN_INP = VII::cLFO1_OUT;
    CTerrainFilter reference;
    for (CTerrainFilter* f : {&reference, &synth->pTerrain[0]})
        f->setFilter(220.0f, 1.0f / 44100.0f, 3, 7, 1.0f, 0.9f, 0.4f);
    for (int i = 0; i < 300; ++i) {
        const float x = static_cast<float>(std::sin(i * 0.1));
        w.cLFO1_OUT = x;
        synth->_TERRAIN(0);
        ASSERT_EQ(w.cTERRAIN_OUT, reference.tick(x)) << i;
    }
}

// ---------------------------------------------------------------- envelopes and amplifier

TEST_F(VoiceStages, EnvelopeRampsAddTheirIncrements) {
    sVoiceII& w = voice();
    float* value[12] = {&w.cMEG1_OUT, &w.cMEG2_OUT, &w.cMEG3_OUT, &w.cMEG4_OUT, &w.cEG1_OUT,  &w.cEG2_OUT,
                        &w.cEG3_OUT,  &w.cEG4_OUT,  &w.cLFO1_OUT, &w.cLFO2_OUT, &w.cLFO3_OUT, &w.cLFO4_OUT};
    float* delta[12] = {&w.cMEG1_D, &w.cMEG2_D, &w.cMEG3_D, &w.cMEG4_D, &w.cEG1_D,  &w.cEG2_D,
                        &w.cEG3_D,  &w.cEG4_D,  &w.cLFO1_D, &w.cLFO2_D, &w.cLFO3_D, &w.cLFO4_D};
    for (int k = 0; k < 12; ++k) *delta[k] = 0.01f * (k + 1);
    for (int i = 0; i < 32; ++i) synth->_ENVELOPES(0);
    for (int k = 0; k < 12; ++k) EXPECT_NEAR(*value[k], 0.32f * (k + 1), 1e-5) << k;
}

class Amplifier : public VoiceStages {
  protected:
    void SetUp() override {
        VoiceStages::SetUp();
        sVoiceII& w = voice(0, 1);  // a voice of part 1
        part(1).cAMP_INP = VII::cLFO1_OUT;
        part(1).cCROSS_INP = VII::cLFO2_OUT;
        w.cAMP_VOL_II = 1.0f;
        w.cAMP_PAN_L_II = 1.0f;
        w.cAMP_PAN_R_II = 1.0f;
        std::memset(synth->faLROut, 0, sizeof synth->faLROut);
    }
};

TEST_F(Amplifier, PansIntoItsPartsBuffers) {
    sVoiceII& w = synth->vii[0];
    w.cAMP_VOL_II = 0.4f;
    w.cAMP_VOL_D = 0.1f;  // 0.5 at the step
    w.cAMP_PAN_L_II = 0.8f;
    w.cAMP_PAN_R_II = 0.2f;
    w.cLFO1_OUT = 1.0f;
    part(1).cAMP_L_INP = VII::cLFO3_OUT;
    part(1).cAMP_R_INP = VII::cLFO4_OUT;
    w.cLFO3_OUT = 0.1f;
    w.cLFO4_OUT = -0.2f;
    synth->faLROut[1][0][6] = 1.0f;  // earlier voices' share
    synth->_AMP(0, 7);
    EXPECT_FLOAT_EQ(synth->faLROut[1][0][6], 1.0f + 0.5f * 0.8f + 0.5f * 0.1f);
    EXPECT_FLOAT_EQ(synth->faLROut[1][1][6], 0.5f * 0.2f - 0.5f * 0.2f);
    EXPECT_EQ(synth->faLROut[0][0][6], 0.0f);
}

TEST_F(Amplifier, CrossfadeBlendsTheTwoInputs) {
    sVoiceII& w = synth->vii[0];
    w.cCROSSFADE_II = 0.2f;
    w.cCROSSFADE_D = 0.05f;
    w.cLFO1_OUT = 1.0f;
    w.cLFO2_OUT = -1.0f;
    synth->_AMP(0, 1);
    EXPECT_FLOAT_EQ(synth->faLROut[1][0][0], 0.75f - 0.25f);
}

TEST_F(Amplifier, OverdriveShapesOnlyAbove1024) {
    sVoiceII& w = synth->vii[0];
    w.cLFO1_OUT = 0.5f;
    w.cAMP_OVERDRIVE_II = 1024.0f;
    synth->_AMP(0, 1);
    EXPECT_EQ(synth->faLROut[1][0][0], 0.5f);

    w.cAMP_OVERDRIVE_II = 1500.0f;
    synth->_AMP(0, 2);
    const float* curve = TLShapes.OutputLimiter;
    const int pair = static_cast<int>(0.5f * 1500.0f) + 2048;
    EXPECT_FLOAT_EQ(synth->faLROut[1][0][1], 1.5f * 0.5f * 1500.0f * curve[2 * pair] + curve[2 * pair + 1]);

    w.cLFO1_OUT = 1e9f;  // far beyond the curve: its last pair
    synth->_AMP(0, 3);
    EXPECT_TRUE(std::isfinite(synth->faLROut[1][0][2]));
}

TEST_F(Amplifier, SilenceCountsOnlyWhileReleasedAndQuietOnBothChannels) {
    sVoiceII& w = synth->vii[0];
    int& counter = synth->iVSVoiceMuteCounter[0];
    w.cLFO1_OUT = 0.0f;
    synth->_AMP(0, 1);
    EXPECT_EQ(counter, 0);  // held: never counts

    synth->vi[0].cKB_GATE_I = 0;
    for (int i = 0; i < 101; ++i) synth->_AMP(0, 1);
    EXPECT_EQ(counter, 101);
    synth->_AMP(0, 1);
    EXPECT_EQ(counter, 101);  // stops counting above 100

    // A loud voice whose channels cancel in their sum still sounds.
    counter = 50;
    part(1).cAMP_L_INP = VII::cLFO3_OUT;
    part(1).cAMP_R_INP = VII::cLFO4_OUT;
    w.cLFO3_OUT = 0.5f;
    w.cLFO4_OUT = -0.5f;
    synth->_AMP(0, 1);
    EXPECT_EQ(counter, 0);

    // Just below the threshold is quiet; just above it sounds.
    w.cLFO3_OUT = 0.0f;
    w.cLFO4_OUT = 0.99e-4f;
    synth->_AMP(0, 1);
    EXPECT_EQ(counter, 1);
    w.cLFO4_OUT = 1.01e-4f;
    synth->_AMP(0, 1);
    EXPECT_EQ(counter, 0);
}

}  // namespace
