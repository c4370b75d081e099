// The voice's processing stages, one sample at a time: the oversampled wave shaper, the
// plucked-string waveguide, the two multi-mode filters, the formant filter and the terrain
// filter.
//
// The per-sample entry of a module that hands its work to a shared step is flattened (the
// step inlined into it): a call per module and sample would save and reload its registers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "engine/CEngineMORV.h"
#include "engine/CTLParameter.h"
#include "engine/FilterTransfer.h"
#include "engine/FloatToInt.h"
#include "engine/VoiceInputs.h"
#include "engine/VoiceStepMath.h"

namespace {

constexpr int kScopeFormant = 12;
constexpr int kScopeFilter2 = 13;
constexpr int kScopeTerrain = 18;

constexpr uint32_t kLineMask = CEngineMORV::kWaveguideLength - 1;
constexpr uint32_t kInputMask = CEngineMORV::kWaveguideInputLength - 1;
// The two extra strings hear the excitation this many samples later.
constexpr uint32_t kString2Lag = 79;
constexpr uint32_t kString3Lag = 157;

using morv::filter::kLadderB;
using morv::filter::kLadderReson18cc;
using morv::filter::kLadderReson24cc;
using morv::filter::loadPair;
using morv::filter::pairIndex;
using morv::filter::transferLadder;

// A 4096-pair saturation curve at u (in curve units, +-2048 spans one sample unit).
inline float saturate(const float* curve, float u) {
    const std::ptrdiff_t k = pairIndex(u, -2048.0f, 2047.0f) + 2048;
    return u * curve[2 * k] + curve[2 * k + 1];
}

using morv::filter::shaperCurveLanes;

// One string of the waveguide: a delay line read through a fractional all-pass and a one-pole
// damping filter, written with the excitation and the fed-back signal.
struct String {
    float* line;
    int32_t& pos;
    int32_t length;
    float allpass;
    float& apX;
    float& apY;
    float& lpX;
    float& out;
};

inline void runString(String s, float damping, float level, float feedback, float excitation,
                      const float* fedBack) {
    // A length of 0 would read back the whole line (8192 samples, a few Hertz): the shortest
    // string is one sample.
    const uint32_t delay = static_cast<uint32_t>(s.length < 1 ? 1 : (s.length > 8191 ? 8191 : s.length));
    const uint32_t pos = static_cast<uint32_t>(s.pos) & kLineMask;
    const float d = s.line[(pos - delay) & kLineMask];
    const float ap = s.allpass * (d - s.apY) + s.apX;
    s.apX = d;
    s.apY = ap;
    s.out = (1.0f - damping) * ap + damping * s.lpX;
    s.lpX = ap;
    s.line[pos] = level * excitation + feedback * (fedBack ? *fedBack : s.out);
    s.pos = static_cast<int32_t>((pos + 1) & kLineMask);
}

// The fields of one of the two multi-mode filters, all by reference: a field is read where the
// filter's type uses it (by value, every type's increments were loaded before the type was known).
struct FilterState {
    float& cutoff;
    const float& cutoffD;
    float& reson;
    const float& resonD;
    float& drive;
    const float& driveD;
    float& shift;
    const float& shiftD;
    float& a0;
    const float& a0D;
    float& c0;
    const float& c0D;
    float& d0;
    const float& d0D;
    float& a1;
    const float& a1D;
    float& c1;
    const float& c1D;
    float& d1;
    const float& d1D;
    float& gain;
    const float& gainD;
    float &old1, &old2, &old3, &old4, &subout, &resoInp, &dcZ;
};

// The part's settings and the control record's values, by reference for the same reason.
struct FilterSetup {
    const int &type, &input2, &inputSum;
    const float &b0, &b1;
    const float &blockCutoff, &blockReson;  // the control record's values for the ladders
    bool firstFilter;  // filter 1's 24 dB ladder follows the ramps; the other ladders the block values
    // The morph renderer's filters reset a feedback value, and filter 1's 24 dB ladder a first
    // stage, that has become NaN, so that one bad sample does not silence the pair for good.
    bool nanGuard;
};

// One second-order section of the formant filter: this sample's coefficients, its states by
// reference.
struct FormantSection {
    float a, b, c;
    float &y1, &y2, &x1, &x2;

    float bandPass(float x) {
        const float y = a * (x - x2) + b * y1 - c * y2;
        y2 = y1;
        y1 = y;
        x2 = x1;
        x1 = x;
        return y;
    }
    float inRow(float u) {
        const float au = a * u;
        const float y = au + x2 + c * a * y1 - b * y2 - c * x1;
        y2 = y1;
        y1 = y;
        x2 = x1;
        x1 = au;
        return y;
    }
};

// The ladders' output limiter, called rather than inlined: inlined into the long voice loop,
// its state was addressed from the voice index (reloaded from the stack and multiplied again
// after every branch); called, it runs on one pointer, and the call costs less than that.
[[gnu::noinline]] float limitFilter(CLookAheadLimiter& limiter, float y) {
    return limiter.process(y);
}

// The block's table pointers, by reference: a ladder type loads only the tables it reads, where
// it reads them (by value, all of them were loaded every sample and some kept on the stack). The
// ladder's tables are reached from the A table's pointer.
struct BlockTables {
    const float* const& filterLimiter;
    const sSegment* const& lp6dBA;
};

// One ladder step on the saturated input e: four one-pole stages (the 24 dB type) or three,
// the cutoff and resonance ramped per sample (filter 1's 24 dB type) or held at the control
// record's block values.
template <bool kFour, bool kRamped>
[[gnu::always_inline]] inline float runLadder(FilterState f, const FilterSetup& s, float input, float e,
                                              const BlockTables& t, CLookAheadLimiter& limiter) {
    f.cutoff += f.cutoffD;
    f.reson += f.resonD;
    const float sh = (f.shift += f.shiftD);
    // The cutoff follows the audio input: audio-rate cutoff modulation.
    const double c = static_cast<double>(kRamped ? f.cutoff : s.blockCutoff) + morv::filter::shiftTerm(sh, input);
    const float res = kRamped ? f.reson : s.blockReson;
    float scale, a, b;
    const sSegment* const tableA = t.lp6dBA;
    transferLadder(tableA + (kFour ? kLadderReson24cc : kLadderReson18cc), tableA, tableA + kLadderB, c, scale, a,
                   b);
    const float k = -1024.0f * res * scale;
    if (!kRamped) f.reson = k;
    const float a2 = a * a;
    f.old1 = (kFour ? a2 * a2 : a2 * a) * e + b * f.old1;
    if (s.nanGuard && kRamped && f.old1 != f.old1) f.old1 = 0.0f;
    f.old2 = b * f.old2 + f.old1;
    f.old3 = b * f.old3 + f.old2;
    float y = f.old3;
    if (kFour) {
        f.old4 = b * f.old4 + f.old3;
        y = f.old4;
    }
    f.resoInp = k * y;
    y *= f.gain;
    f.dcZ = 0.002f * y + 0.998f * f.dcZ;
    y -= f.dcZ;
    return limitFilter(limiter, y);
}

// Inlined into each filter's step: a call would pass the field bundle through memory every sample.
[[gnu::always_inline]] inline float runFilter(sVoiceII& w, FilterState f, const FilterSetup& s, float input,
                                              const BlockTables& t, FO_HPF& highpass,
                                              CLookAheadLimiter& limiter) {
    const float g = (f.drive += f.driveD);
    if (s.nanGuard && f.resoInp != f.resoInp) f.resoInp = 0.0f;
    const float e = saturate(t.filterLimiter, g * input + f.resoInp);

    // One dispatch on the type per sample: each ladder is its own body, the type's other
    // choices (four stages or three, ramped or block values) fixed in it. The 24 dB ladder is
    // tested first: as a switch, the compiler tested it after two other types.
    if (s.type == 6) [[likely]] {
        return s.firstFilter ? runLadder<true, true>(f, s, input, e, t, limiter)
                             : runLadder<true, false>(f, s, input, e, t, limiter);
    }
    switch (s.type) {
        case 8:
            return highpass.process(e);
        case 7:
            return runLadder<false, false>(f, s, input, e, t, limiter);
        default:
            break;
    }

    // Two second-order stages in series or side by side, as the part routes them.
    const float r = (f.reson += f.resonD);
    const float gain = (f.gain += f.gainD);
    const float a0 = (f.a0 += f.a0D), c0 = (f.c0 += f.c0D), d0 = (f.d0 += f.d0D);
    const float a1 = (f.a1 += f.a1D), c1 = (f.c1 += f.c1D), d1 = (f.d1 += f.d1D);
    w.cWS3_OUT = e;
    const float w1 = a0 * e + c0 * f.old1 + d0 * f.old2;
    f.subout = w1 + s.b0 * f.old1 + f.old2;
    f.old2 = f.old1;
    f.old1 = w1;
    const float w2 = a1 * w.slot(s.input2) + c1 * f.old3 + d1 * f.old4;
    const float y2 = w2 + s.b1 * f.old3 + f.old4;
    f.old4 = f.old3;
    f.old3 = w2;
    const float o = y2 + w.slot(s.inputSum);
    f.resoInp = r * o;
    return gain * o;
}

}  // namespace

// ---------------------------------------------------------------- shaper

[[gnu::flatten]] void CEngineMORV::_SHAPER(int v, const morv::voice::Inputs* in) {
    sVoiceII& w = vii[v];
    const int k = vi[v].cTIMBRE & 3;
    const float level = (w.cWS_LEVEL_II += w.cWS_LEVEL_D);
    const float* curve = m_block.shaper[k];
    if (!curve) return;
    const float x = in ? morv::voice::input(w, in->shaper) : w.slot(p[k].cWS1_INP);
    _shapeOversampled(v, 4.0f * level * x, 1e-12f, curve, nullptr, 0.0f);
}

void CEngineMORV::_shapeOversampled(int v, float x, float tiny, const float* curveA, const float* curveB,
                                    float weightB) {
    // Two curves blend at the same point; one curve is used as it is. The four points of a
    // sample are the lanes of one vector.
    const auto curveAt = [=](__m128 y) {
        if (curveA && curveB) {
            return _mm_add_ps(_mm_mul_ps(_mm_set1_ps(1.0f - weightB), shaperCurveLanes(curveA, y)),
                              _mm_mul_ps(_mm_set1_ps(weightB), shaperCurveLanes(curveB, y)));
        }
        if (curveA) return shaperCurveLanes(curveA, y);
        return curveB ? shaperCurveLanes(curveB, y) : _mm_setzero_ps();
    };
    sVoiceII& w = vii[v];
    // The curve runs at four times the rate so that its harmonics fold back less.
    float u[4];
    iir4xShaperIn[v].interpolate(x, u);
    _mm_storeu_ps(u, _mm_add_ps(curveAt(_mm_loadu_ps(u)), _mm_set1_ps(tiny)));
    const float z = iir4xShaperOut[v].decimate(u);
    w.cAC_Z2 = 0.002f * z + 0.998f * w.cAC_Z2;
    w.cWS1_OUT = z - w.cAC_Z2;
}

// ---------------------------------------------------------------- waveguide

[[gnu::flatten]] void CEngineMORV::_WGMorv3(int v, const morv::voice::Inputs* in) {
    const sVoiceII& w = vii[v];
    const sPart& part = p[vi[v].cTIMBRE & 3];
    // Each string feeds back its own output when the feedback input is the waveguide's
    // output, otherwise the selected field.
    const bool ownOutput = part.cWG_2_INP == VII::cWG_OUT;
    const float x = in ? morv::voice::input(w, in->string) : w.slot(part.cWG_1_INP);
    const float loop = in ? morv::voice::input(w, in->stringLoop) : w.slot(part.cWG_2_INP);
    _waveguideStep(v, x, part.cWG_DAMPER != 0, ownOutput, loop, part.cWG_3X != 0);
}

void CEngineMORV::_waveguideStep(int v, float x, bool damper, bool ownOutput, float selected,
                                 bool threeStrings) {
    sVoiceII& w = vii[v];
    m_bWaveguideRan[v] = true;
    const sVoiceI& c = vi[v];
    const float level = (w.cWG_LEVEL_II += w.cWG_LEVEL_D);
    const float damping = (w.cWG_CUTOFF_II += w.cWG_CUTOFF_D);
    const float feedback = (w.cWG_FEEDBACK_II += w.cWG_FEEDBACK_D);

    if (damper) {
        // Felt on the string: a low-pass tuned to the note, then a DC blocker.
        const float e = (1.0f - c.cWG_RCOEFF) * x + c.cWG_RCOEFF * w.cWG_DL_YOLD;
        w.cWG_DL_YOLD = e;
        const float y = c.cWG_DC_A * (e - w.cWG_INDC_XOLD) + c.cWG_DC_B * w.cWG_INDC_YOLD;
        w.cWG_INDC_XOLD = e;
        w.cWG_INDC_YOLD = y;
        x = 4.0f * y;
    }

    float* input = WGInputDelay[v];
    const uint32_t at = static_cast<uint32_t>(w.cWG_INDL_WRPOS) & kInputMask;
    const float x2 = input[(at - kString2Lag) & kInputMask];
    const float x3 = input[(at - kString3Lag) & kInputMask];
    input[at] = x;
    w.cWG_INDL_WRPOS = static_cast<int32_t>((at + 1) & kInputMask);

    const float* fedBack = ownOutput ? nullptr : &selected;

    runString({WG1DelayLine[v], w.cWG_DL_WRPOS, w.cWG_FRQ_II, w.cWG_FRQ_D, w.cWG_AP_XOLD, w.cWG_AP_YOLD,
               w.cWG_LP_XOLD, w.cWG_OUT1},
              damping, level, feedback, x, fedBack);
    float sum = w.cWG_OUT1;
    if (threeStrings) {
        runString({WG2DelayLine[v], w.cWG2_DL_WRPOS, w.cWG2_FRQ_II, w.cWG2_FRQ_D, w.cWG2_AP_XOLD,
                   w.cWG2_AP_YOLD, w.cWG2_LP_XOLD, w.cWG_OUT2},
                  damping, level, feedback, x2, fedBack);
        runString({WG3DelayLine[v], w.cWG3_DL_WRPOS, w.cWG3_FRQ_II, w.cWG3_FRQ_D, w.cWG3_AP_XOLD,
                   w.cWG3_AP_YOLD, w.cWG3_LP_XOLD, w.cWG_OUT3},
                  damping, level, feedback, x3, fedBack);
        sum = (w.cWG_OUT1 + w.cWG_OUT2 + w.cWG_OUT3) * 0.5f;
    }
    w.cAC_Z3 = 0.002f * (sum + 1e-12f) + 0.998f * w.cAC_Z3;
    w.cWG_OUT = sum - w.cAC_Z3;
}

// ---------------------------------------------------------------- filters

namespace {

// Filter 1 of voice record w (control record c) with the part's settings, its output returned.
float filter1(sVoiceII& w, const sVoiceI& c, const sPart& part, const BlockTables& tables, FO_HPF& highpass,
              CLookAheadLimiter& limiter, float input, bool nanGuard) {
    const FilterSetup setup{part.cFLT_TYP,    part.cFLT_INP2,     part.cFLT_INPSUM,
                            part.cFLT_IIR_B0, part.cFLT_IIR_B1,   c.cFLT_CUTOFF,
                            c.cFLT_RESON,     true,               nanGuard};
    return runFilter(
        w, {w.cFLT_CUTOFF_II, w.cFLT_CUTOFF_D,  w.cFLT_RESON_II,  w.cFLT_RESON_D,   w.cFLT_DRIVE_II,
            w.cFLT_DRIVE_D,   w.cFLT_SHIFT_II,  w.cFLT_SHIFT_D,   w.cFLT_IIR_A0_II, w.cFLT_IIR_A0_D,
            w.cFLT_IIR_C0_II, w.cFLT_IIR_C0_D,  w.cFLT_IIR_D0_II, w.cFLT_IIR_D0_D,  w.cFLT_IIR_A1_II,
            w.cFLT_IIR_A1_D,  w.cFLT_IIR_C1_II, w.cFLT_IIR_C1_D,  w.cFLT_IIR_D1_II, w.cFLT_IIR_D1_D,
            w.cFLT_GAIN_II,   w.cFLT_GAIN_D,    w.cFLT_OLD1,      w.cFLT_OLD2,      w.cFLT_OLD3,
            w.cFLT_OLD4,      w.cFLT_SUBOUT,    w.cFLT_RESOINP,   w.cAC_Z4},
        setup, input, tables, highpass, limiter);
}

// The ladder's one-pole stages on the saturated input e (coefficients a and b), its resonance fed
// back (k) and its DC blocker, for voices side by side as lanes: each lane the operations of
// runLadder. Returns the output before the limiter.
template <bool kFour, typename T>
inline T ladderStages(T a, T b, T k, T e, T gain, T& old1, T& old2, T& old3, T& old4, T& resoInp, T& dcZ) {
    const T a2 = a * a;
    old1 = (kFour ? a2 * a2 : a2 * a) * e + b * old1;
    old2 = b * old2 + old1;
    old3 = b * old3 + old2;
    T y = old3;
    if (kFour) {
        old4 = b * old4 + old3;
        y = old4;
    }
    resoInp = k * y;
    y *= gain;
    dcZ = 0.002f * y + 0.998f * dcZ;
    return y - dcZ;
}

// The output limiters of one voice or two running through a block: each voice's sample in its
// lane, the limited samples in the same lanes.
template <int N>
struct LimiterRuns;
template <>
struct LimiterRuns<1> {
    explicit LimiterRuns(CLookAheadLimiter* const (&limiters)[1]) : run(*limiters[0]) {}
    __m128 process(__m128 y) { return _mm_set_ss(run.process(_mm_cvtss_f32(y))); }
    CLookAheadLimiter::Run run;
};
template <>
struct LimiterRuns<2> {
    explicit LimiterRuns(CLookAheadLimiter* const (&limiters)[2]) : run(*limiters[0], *limiters[1]) {}
    __m128 process(__m128 y) { return run.process(y); }
    CLookAheadLimiter::PairRun run;
};

// Filter 1's ladder and its output limiter over `count` samples of up to two voices side by
// side, one voice per lane (lanes 2 and 3 go along unused): type 6 (four stages, ramped) when
// kFour, else type 7. The same operations as runLadder lane by lane, so each lane keeps its
// voice's bits. The two voices' chains (the stages and the resonance fed back) run as one, and
// their state stays in registers over the block, where through the records every sample stored
// each value and the next sample waited to load it back.
template <bool kFour, int N, typename Sink>
void filter1Ladders(sVoiceII* const (&w)[N], const sVoiceI* const (&c)[N], const BlockTables& tables,
                    CLookAheadLimiter* const (&limiters)[N], const float* const (&in)[N], Sink& sink,
                    int count) {
    static_assert(N == 1 || N == 2);
    constexpr bool kRamped = kFour;
    const auto lanes = [&w](float sVoiceII::*field) {
        return _mm_setr_ps((*w[0]).*field, N == 2 ? (*w[N - 1]).*field : 0.0f, 0.0f, 0.0f);
    };
    const auto keep = [&w](float sVoiceII::*field, __m128 value) {
        (*w[0]).*field = value[0];
        if (N == 2) (*w[N - 1]).*field = value[1];
    };
    // The four ramps two to a vector, the voices' cutoffs and drives in the low lanes (where
    // the conversions to double read them), their resonances and shifts in the high ones: two
    // adds a sample instead of four, and four registers fewer in a loop that ran out of them.
    const auto paired = [](__m128 low, __m128 high) { return _mm_movelh_ps(low, high); };
    __m128 cutoffReson = paired(lanes(&sVoiceII::cFLT_CUTOFF_II), lanes(&sVoiceII::cFLT_RESON_II));
    __m128 driveShift = paired(lanes(&sVoiceII::cFLT_DRIVE_II), lanes(&sVoiceII::cFLT_SHIFT_II));
    const __m128 cutoffResonD = paired(lanes(&sVoiceII::cFLT_CUTOFF_D), lanes(&sVoiceII::cFLT_RESON_D));
    const __m128 driveShiftD = paired(lanes(&sVoiceII::cFLT_DRIVE_D), lanes(&sVoiceII::cFLT_SHIFT_D));
    __m128 old1 = lanes(&sVoiceII::cFLT_OLD1), old2 = lanes(&sVoiceII::cFLT_OLD2);
    __m128 old3 = lanes(&sVoiceII::cFLT_OLD3), old4 = lanes(&sVoiceII::cFLT_OLD4);
    __m128 resoInp = lanes(&sVoiceII::cFLT_RESOINP), dcZ = lanes(&sVoiceII::cAC_Z4);
    const __m128 gain = lanes(&sVoiceII::cFLT_GAIN_II);
    const __m128 blockCutoff = _mm_setr_ps(c[0]->cFLT_CUTOFF, c[N - 1]->cFLT_CUTOFF, 0.0f, 0.0f);
    const __m128 blockReson = _mm_setr_ps(c[0]->cFLT_RESON, c[N - 1]->cFLT_RESON, 0.0f, 0.0f);
    const float* const curve = tables.filterLimiter;
    const sSegment* const tableA = tables.lp6dBA;
    const sSegment* const resonTable = tableA + (kFour ? kLadderReson24cc : kLadderReson18cc);
    const auto splat = [](float x) { return _mm_set1_ps(x); };
    // The limiters in the same loop: a sample's limiter waits for the end of the ladder's chain,
    // and runs while the next sample's chain does.
    LimiterRuns<N> runs(limiters);
    // A block whose cutoffs cannot move and whose shifts stay negligible reads its transfer
    // once (see filter1LadderQuad).
    bool steady = morv::filter::shiftStaysNegligible(morv::filter::FloatLanes(_mm_movehl_ps(driveShift, driveShift)),
                                                     morv::filter::FloatLanes(_mm_movehl_ps(driveShiftD, driveShiftD)),
                                                     count);
    if (kRamped) steady = steady && (_mm_movemask_ps(_mm_cmpeq_ps(cutoffReson + cutoffResonD, cutoffReson)) & 3) == 3;
    __m128 heldScale = _mm_setzero_ps(), heldA = _mm_setzero_ps(), heldB = _mm_setzero_ps();
    if (steady) {
        const __m128d control = _mm_cvtps_pd(kRamped ? cutoffReson : blockCutoff) + _mm_setzero_pd();
        morv::filter::transferLadderLanes(resonTable, tableA, tableA + kLadderB, control, heldScale, heldA, heldB);
    }
    const auto samples = [&]<bool kSteady>() {
        for (int i = 0; i < count; ++i) {
            const __m128 input = _mm_setr_ps(in[0][i], N == 2 ? in[N - 1][i] : 0.0f, 0.0f, 0.0f);
            // The saturated input (saturate() lane by lane: pair index offset into 0..4095).
            driveShift += driveShiftD;
            // The shifts meet the input's empty high lanes: nothing reads what they make there.
            const __m128 u = driveShift * input + resoInp;
            std::ptrdiff_t k0, k1;
            morv::filter::pairIndexLanes(u, -2048.0f, 2047.0f, 2048, k0, k1);
            const __m128 pair = _mm_unpacklo_ps(loadPair(curve + 2 * k0), loadPair(curve + 2 * k1));
            const __m128 e = u * pair + _mm_movehl_ps(pair, pair);

            cutoffReson += cutoffResonD;
            __m128 scale = heldScale, a = heldA, b = heldB;
            if constexpr (!kSteady) {
                const __m128 shift = _mm_movehl_ps(driveShift, driveShift);
                const __m128d control = _mm_cvtps_pd(kRamped ? cutoffReson : blockCutoff) +
                                        morv::filter::shiftTermLanes(shift, input);
                morv::filter::transferLadderLanes(resonTable, tableA, tableA + kLadderB, control, scale, a, b);
            }
            const __m128 reson = _mm_movehl_ps(cutoffReson, cutoffReson);
            const __m128 k = splat(-1024.0f) * (kRamped ? reson : blockReson) * scale;
            if (!kRamped) cutoffReson = _mm_movelh_ps(cutoffReson, k);
            const __m128 y = ladderStages<kFour>(a, b, k, e, gain, old1, old2, old3, old4, resoInp, dcZ);
            sink(i, runs.process(y));
        }
    };
    if (steady)
        samples.template operator()<true>();
    else
        samples.template operator()<false>();
    keep(&sVoiceII::cFLT_CUTOFF_II, cutoffReson);
    keep(&sVoiceII::cFLT_RESON_II, _mm_movehl_ps(cutoffReson, cutoffReson));
    keep(&sVoiceII::cFLT_DRIVE_II, driveShift);
    keep(&sVoiceII::cFLT_SHIFT_II, _mm_movehl_ps(driveShift, driveShift));
    keep(&sVoiceII::cFLT_OLD1, old1);
    keep(&sVoiceII::cFLT_OLD2, old2);
    keep(&sVoiceII::cFLT_OLD3, old3);
    keep(&sVoiceII::cFLT_OLD4, old4);
    keep(&sVoiceII::cFLT_RESOINP, resoInp);
    keep(&sVoiceII::cAC_Z4, dcZ);
}

// Up to four voices' fields as the lanes of one vector, and back (lanes of no voice: zeros).
class RecordLanes {
  public:
    using FloatLanes = morv::filter::FloatLanes;
    RecordLanes(sVoiceII* const (&w)[4], int n) : m_w(w), m_n(n) {}
    FloatLanes load(float sVoiceII::*field) const {
        FloatLanes x = {};
        for (int g = 0; g < m_n; ++g) x[g] = (*m_w[g]).*field;
        return x;
    }
    void keep(float sVoiceII::*field, FloatLanes x) const {
        for (int g = 0; g < m_n; ++g) (*m_w[g]).*field = x[g];
    }

  private:
    sVoiceII* const (&m_w)[4];
    int m_n;
};

// filter1Ladders for up to four voices, one per lane of a four-float vector, the control values
// and the tables' lines in four doubles: the same operations as runLadder lane by lane. The
// lanes of no voice (g >= n) run from zeros through limiters of their own and are not kept.
// Each sample's limited outputs go to `sink(i, first, second)`: lanes 0 and 1 in the low lanes
// of `first`, lanes 2 and 3 in those of `second`.
template <bool kFour, typename Sink>
void filter1LadderQuad(sVoiceII* const (&w)[4], const sVoiceI* const (&c)[4], int n, const BlockTables& tables,
                       CLookAheadLimiter* const (&limiters)[4], const float (&in)[kFrames][4], Sink& sink) {
    using morv::filter::FloatLanes;
    using morv::filter::DoubleLanes;
    constexpr bool kRamped = kFour;
    const RecordLanes record(w, n);
    const auto lanes = [&](float sVoiceII::*field) { return record.load(field); };
    const auto keep = [&](float sVoiceII::*field, FloatLanes x) { record.keep(field, x); };
    FloatLanes cutoff = lanes(&sVoiceII::cFLT_CUTOFF_II), reson = lanes(&sVoiceII::cFLT_RESON_II);
    FloatLanes drive = lanes(&sVoiceII::cFLT_DRIVE_II), shift = lanes(&sVoiceII::cFLT_SHIFT_II);
    const FloatLanes cutoffD = lanes(&sVoiceII::cFLT_CUTOFF_D), resonD = lanes(&sVoiceII::cFLT_RESON_D);
    const FloatLanes driveD = lanes(&sVoiceII::cFLT_DRIVE_D), shiftD = lanes(&sVoiceII::cFLT_SHIFT_D);
    FloatLanes old1 = lanes(&sVoiceII::cFLT_OLD1), old2 = lanes(&sVoiceII::cFLT_OLD2);
    FloatLanes old3 = lanes(&sVoiceII::cFLT_OLD3), old4 = lanes(&sVoiceII::cFLT_OLD4);
    FloatLanes resoInp = lanes(&sVoiceII::cFLT_RESOINP), dcZ = lanes(&sVoiceII::cAC_Z4);
    const FloatLanes gain = lanes(&sVoiceII::cFLT_GAIN_II);
    FloatLanes blockCutoff = {}, blockReson = {};
    for (int g = 0; g < n; ++g) {
        blockCutoff[g] = c[g]->cFLT_CUTOFF;
        blockReson[g] = c[g]->cFLT_RESON;
    }
    const float* const curve = tables.filterLimiter;
    const sSegment* const tableA = tables.lp6dBA;
    const sSegment* const resonTable = tableA + (kFour ? kLadderReson24cc : kLadderReson18cc);
    // The four limiters as the lanes of one vector.
    CLookAheadLimiter::QuadRun limit(limiters);
    // A block whose cutoff cannot move (held, or a step too small to change it) and whose
    // shift stays negligible has one control value in each lane: its transfer is read once.
    bool steady = morv::filter::shiftStaysNegligible(shift, shiftD, kFrames);
    if (kRamped)
        for (int g = 0; g < 4; ++g) steady = steady && cutoff[g] + cutoffD[g] == cutoff[g];
    FloatLanes heldScale = {}, heldA = {}, heldB = {};
    if (steady) {
        const DoubleLanes control = __builtin_convertvector(kRamped ? cutoff : blockCutoff, DoubleLanes) + 0.0;
        morv::filter::transferLadderQuad(resonTable, tableA, tableA + kLadderB, control, heldScale, heldA, heldB);
    }
    const auto samples = [&]<bool kSteady>() {
        for (int i = 0; i < kFrames; ++i) {
            FloatLanes input;
            std::memcpy(&input, in[i], sizeof input);
            drive += driveD;
            const FloatLanes e = morv::filter::saturateQuad(curve, drive * input + resoInp);
            cutoff += cutoffD;
            reson += resonD;
            shift += shiftD;
            FloatLanes scale = heldScale, a = heldA, b = heldB;
            if constexpr (!kSteady) {
                DoubleLanes term;
                morv::filter::shiftTermQuad(shift, input, term);
                const DoubleLanes control =
                    __builtin_convertvector(kRamped ? cutoff : blockCutoff, DoubleLanes) + term;
                morv::filter::transferLadderQuad(resonTable, tableA, tableA + kLadderB, control, scale, a, b);
            }
            const FloatLanes k = -1024.0f * (kRamped ? reson : blockReson) * scale;
            if (!kRamped) reson = k;
            const FloatLanes y = ladderStages<kFour>(a, b, k, e, gain, old1, old2, old3, old4, resoInp, dcZ);
            const __m128 limited = limit.process(__m128(y));
            sink(i, limited, _mm_movehl_ps(limited, limited));
        }
    };
    if (steady)
        samples.template operator()<true>();
    else
        samples.template operator()<false>();
    keep(&sVoiceII::cFLT_CUTOFF_II, cutoff);
    keep(&sVoiceII::cFLT_RESON_II, reson);
    keep(&sVoiceII::cFLT_DRIVE_II, drive);
    keep(&sVoiceII::cFLT_SHIFT_II, shift);
    keep(&sVoiceII::cFLT_OLD1, old1);
    keep(&sVoiceII::cFLT_OLD2, old2);
    keep(&sVoiceII::cFLT_OLD3, old3);
    keep(&sVoiceII::cFLT_OLD4, old4);
    keep(&sVoiceII::cFLT_RESOINP, resoInp);
    keep(&sVoiceII::cAC_Z4, dcZ);
}

inline morv::filter::FloatLanes rowLanes(const float* row) {
    morv::filter::FloatLanes x;
    std::memcpy(&x, row, sizeof x);
    return x;
}

// Ramps of four lanes: values and increments, stepped together.
template <int N>
struct RampLanes {
    morv::filter::FloatLanes value[N], step[N];
    RampLanes(const RecordLanes& lanes, float sVoiceII::* const (&values)[N], float sVoiceII::* const (&steps)[N]) {
        for (int r = 0; r < N; ++r) {
            value[r] = lanes.load(values[r]);
            step[r] = lanes.load(steps[r]);
        }
    }
    void advance() {
        for (int r = 0; r < N; ++r) value[r] += step[r];
    }
    void keep(const RecordLanes& lanes, float sVoiceII::* const (&values)[N]) const {
        for (int r = 0; r < N; ++r) lanes.keep(values[r], value[r]);
    }
};

// Filter 2's two sections (runFilter's path for the types other than the ladders and the
// highpass), four voices as lanes: the same float operations lane by lane.
class Filter2SectionLanes {
  public:
    using FloatLanes = morv::filter::FloatLanes;
    Filter2SectionLanes(const RecordLanes& lanes, const sPart& part, const float* curve)
        : m_ramps(lanes, kValue, kStep),
          m_old1(lanes.load(&sVoiceII::cFLT2_OLD1)),
          m_old2(lanes.load(&sVoiceII::cFLT2_OLD2)),
          m_old3(lanes.load(&sVoiceII::cFLT2_OLD3)),
          m_old4(lanes.load(&sVoiceII::cFLT2_OLD4)),
          m_resoInp(lanes.load(&sVoiceII::cFLT2_RESOINP)),
          m_b0(part.cFLT2_IIR_B0),
          m_b1(part.cFLT2_IIR_B1),
          m_curve(curve) {}

    // Sample i: the output, the driven input and the first section's output into their rows.
    void step(const CEngineMORV::OutputLanes& io, int i, float (&out)[4], float (&driven)[4], float (&sub)[4]) {
        m_ramps.advance();
        const FloatLanes* const r = m_ramps.value;
        const FloatLanes e = morv::filter::saturateQuad(m_curve, r[kDrive] * rowLanes(io.filter2In[i]) + m_resoInp);
        const FloatLanes w1 = r[kA0] * e + r[kC0] * m_old1 + r[kD0] * m_old2;
        const FloatLanes first = w1 + m_b0 * m_old1 + m_old2;
        m_old2 = m_old1;
        m_old1 = w1;
        const FloatLanes w2 = r[kA1] * (io.second ? rowLanes(io.second[i]) : first) + r[kC1] * m_old3 + r[kD1] * m_old4;
        const FloatLanes y2 = w2 + m_b1 * m_old3 + m_old4;
        m_old4 = m_old3;
        m_old3 = w2;
        const FloatLanes o = y2 + (io.sum ? rowLanes(io.sum[i]) : first);
        m_resoInp = r[kReson] * o;
        const FloatLanes y = r[kGain] * o;
        std::memcpy(out, &y, sizeof out);
        std::memcpy(driven, &e, sizeof driven);
        std::memcpy(sub, &first, sizeof sub);
    }
    // The slots it writes (output, driven input, first section's output) the caller puts back.
    void keep(const RecordLanes& lanes) const {
        m_ramps.keep(lanes, kValue);
        lanes.keep(&sVoiceII::cFLT2_OLD1, m_old1);
        lanes.keep(&sVoiceII::cFLT2_OLD2, m_old2);
        lanes.keep(&sVoiceII::cFLT2_OLD3, m_old3);
        lanes.keep(&sVoiceII::cFLT2_OLD4, m_old4);
        lanes.keep(&sVoiceII::cFLT2_RESOINP, m_resoInp);
    }

  private:
    enum { kDrive, kReson, kGain, kA0, kC0, kD0, kA1, kC1, kD1, kRamps };
    static constexpr float sVoiceII::*kValue[kRamps] = {
        &sVoiceII::cFLT2_DRIVE_II,  &sVoiceII::cFLT2_RESON_II,  &sVoiceII::cFLT2_GAIN_II,
        &sVoiceII::cFLT2_IIR_A0_II, &sVoiceII::cFLT2_IIR_C0_II, &sVoiceII::cFLT2_IIR_D0_II,
        &sVoiceII::cFLT2_IIR_A1_II, &sVoiceII::cFLT2_IIR_C1_II, &sVoiceII::cFLT2_IIR_D1_II};
    static constexpr float sVoiceII::*kStep[kRamps] = {
        &sVoiceII::cFLT2_DRIVE_D,  &sVoiceII::cFLT2_RESON_D,  &sVoiceII::cFLT2_GAIN_D,
        &sVoiceII::cFLT2_IIR_A0_D, &sVoiceII::cFLT2_IIR_C0_D, &sVoiceII::cFLT2_IIR_D0_D,
        &sVoiceII::cFLT2_IIR_A1_D, &sVoiceII::cFLT2_IIR_C1_D, &sVoiceII::cFLT2_IIR_D1_D};
    RampLanes<kRamps> m_ramps;
    FloatLanes m_old1, m_old2, m_old3, m_old4, m_resoInp;
    float m_b0, m_b1;
    const float* m_curve;
};

// The formant filter's three sections and depth (_formantStep), four voices as lanes.
class FormantLanes {
  public:
    using FloatLanes = morv::filter::FloatLanes;
    FormantLanes(const RecordLanes& lanes, int type) : m_ramps(lanes, kValue, kStep), m_type(type) {
        for (int i = 0; i < kStates; ++i) m_state[i] = lanes.load(kState[i]);
    }

    FloatLanes step(FloatLanes x) {
        m_ramps.advance();
        const FloatLanes* const r = m_ramps.value;
        FloatLanes wet = {};
        if (m_type == 0) {
            // Three band-passes side by side.
            for (int k = 0; k < 3; ++k) wet += bandPass(k, r[3 * k], r[3 * k + 1], r[3 * k + 2], x);
        } else {
            // Three sections in a row.
            wet = x;
            for (int k = 0; k < 3; ++k) wet = inRow(k, r[3 * k], r[3 * k + 1], r[3 * k + 2], wet);
        }
        const FloatLanes depth = r[kDepth];
        return depth * wet + (1.0f - depth) * x;
    }
    void keep(const RecordLanes& lanes) const {
        m_ramps.keep(lanes, kValue);
        for (int i = 0; i < kStates; ++i) lanes.keep(kState[i], m_state[i]);
    }

  private:
    // FormantSection's two forms, section k's states at 4k.. (y1, y2, x1, x2).
    FloatLanes bandPass(int k, FloatLanes a, FloatLanes b, FloatLanes c, FloatLanes x) {
        FloatLanes* const s = m_state + 4 * k;
        const FloatLanes y = a * (x - s[3]) + b * s[0] - c * s[1];
        s[1] = s[0];
        s[0] = y;
        s[3] = s[2];
        s[2] = x;
        return y;
    }
    FloatLanes inRow(int k, FloatLanes a, FloatLanes b, FloatLanes c, FloatLanes u) {
        FloatLanes* const s = m_state + 4 * k;
        const FloatLanes au = a * u;
        const FloatLanes y = au + s[3] + c * a * s[0] - b * s[1] - c * s[2];
        s[1] = s[0];
        s[0] = y;
        s[3] = s[2];
        s[2] = au;
        return y;
    }
    enum { kDepth = 9, kRamps = 10, kStates = 12 };
    static constexpr float sVoiceII::*kValue[kRamps] = {
        &sVoiceII::cFF1_IIR_A_II, &sVoiceII::cFF1_IIR_B_II, &sVoiceII::cFF1_IIR_C_II, &sVoiceII::cFF2_IIR_A_II,
        &sVoiceII::cFF2_IIR_B_II, &sVoiceII::cFF2_IIR_C_II, &sVoiceII::cFF3_IIR_A_II, &sVoiceII::cFF3_IIR_B_II,
        &sVoiceII::cFF3_IIR_C_II, &sVoiceII::cFF_DEPTH_II};
    static constexpr float sVoiceII::*kStep[kRamps] = {
        &sVoiceII::cFF1_IIR_A_D, &sVoiceII::cFF1_IIR_B_D, &sVoiceII::cFF1_IIR_C_D, &sVoiceII::cFF2_IIR_A_D,
        &sVoiceII::cFF2_IIR_B_D, &sVoiceII::cFF2_IIR_C_D, &sVoiceII::cFF3_IIR_A_D, &sVoiceII::cFF3_IIR_B_D,
        &sVoiceII::cFF3_IIR_C_D, &sVoiceII::cFF_DEPTH_D};
    static constexpr float sVoiceII::*kState[kStates] = {
        &sVoiceII::cFF1_OLD1, &sVoiceII::cFF1_OLD2, &sVoiceII::cFF1_XOLD1, &sVoiceII::cFF1_XOLD2,
        &sVoiceII::cFF2_OLD1, &sVoiceII::cFF2_OLD2, &sVoiceII::cFF2_XOLD1, &sVoiceII::cFF2_XOLD2,
        &sVoiceII::cFF3_OLD1, &sVoiceII::cFF3_OLD2, &sVoiceII::cFF3_XOLD1, &sVoiceII::cFF3_XOLD2};
    RampLanes<kRamps> m_ramps;
    FloatLanes m_state[kStates];
    int m_type;
};

// Filter 2's and the formant filter's lanes in one loop: each stage's chain from sample to
// sample (filter 2's resonance through the saturation curve is long) runs while the other's
// does.
template <bool kFilter2, bool kFormant>
void outputLanesQuad(const RecordLanes& lanes, const sPart& part, const float* curve, CEngineMORV::OutputLanes& io) {
    std::optional<Filter2SectionLanes> filter2;
    std::optional<FormantLanes> formant;
    if constexpr (kFilter2) filter2.emplace(lanes, part, curve);
    if constexpr (kFormant) formant.emplace(lanes, part.cFF_TYP);
    for (int i = 0; i < kFrames; ++i) {
        if constexpr (kFilter2) filter2->step(io, i, io.filter2Out[i], io.driven[i], io.sub[i]);
        if constexpr (kFormant) {
            const morv::filter::FloatLanes y = formant->step(rowLanes(io.formantIn[i]));
            std::memcpy(io.formantOut[i], &y, sizeof y);
        }
    }
    if constexpr (kFilter2) filter2->keep(lanes);
    if constexpr (kFormant) formant->keep(lanes);
}

// Filter 2, as filter 1 with its own fields (its ladders hold the block's cutoff and resonance).
float filter2(sVoiceII& w, const sVoiceI& c, const sPart& part, const BlockTables& tables, FO_HPF& highpass,
              CLookAheadLimiter& limiter, float input, bool nanGuard) {
    const FilterSetup setup{part.cFLT2_TYP,    part.cFLT2_INP2, part.cFLT2_INPSUM, part.cFLT2_IIR_B0,
                            part.cFLT2_IIR_B1, c.cFLT2_CUTOFF,  c.cFLT2_RESON,     false,
                            nanGuard};
    return runFilter(
        w, {w.cFLT2_CUTOFF_II, w.cFLT2_CUTOFF_D,  w.cFLT2_RESON_II,  w.cFLT2_RESON_D,   w.cFLT2_DRIVE_II,
            w.cFLT2_DRIVE_D,   w.cFLT2_SHIFT_II,  w.cFLT2_SHIFT_D,   w.cFLT2_IIR_A0_II, w.cFLT2_IIR_A0_D,
            w.cFLT2_IIR_C0_II, w.cFLT2_IIR_C0_D,  w.cFLT2_IIR_D0_II, w.cFLT2_IIR_D0_D,  w.cFLT2_IIR_A1_II,
            w.cFLT2_IIR_A1_D,  w.cFLT2_IIR_C1_II, w.cFLT2_IIR_C1_D,  w.cFLT2_IIR_D1_II, w.cFLT2_IIR_D1_D,
            w.cFLT2_GAIN_II,   w.cFLT2_GAIN_D,    w.cFLT2_OLD1,      w.cFLT2_OLD2,      w.cFLT2_OLD3,
            w.cFLT2_OLD4,      w.cFLT2_SUBOUT,    w.cFLT2_RESOINP,   w.cAC_Z5},
        setup, input, tables, highpass, limiter);
}

}  // namespace

[[gnu::flatten]] void CEngineMORV::_FILTER1(int v, const morv::voice::Inputs* in) {
    const sPart& part = p[vi[v].cTIMBRE & 3];
    _filter1Step(v, part, in ? morv::voice::input(vii[v], in->filter1) : vii[v].slot(part.cFLT_INP), false);
}

// The loop of two voices side by side knows their part for the block and that the scope follows
// neither: looked up here, the part's address took a load and a multiply every sample, and the
// followed voice a load and a compare. (The loop of one voice keeps the lookup: given the part,
// its registers ran short and the oscillators before the filters reloaded their record's
// address, 45 instructions a sample more with every module on.)
void CEngineMORV::_FILTER1(int v, const morv::voice::Inputs& in, int part, bool followed) {
    sVoiceII& w = vii[v];
    w.cFLT_OUT = filter1(w, vi[v], p[part], {m_block.filterLimiter, m_block.lp6dBA}, hpfilter[v],
                         filter1Limiter[v], morv::voice::input(w, in.filter1), false);
    if (followed) _scopeCapture(kScopeFilter1, w.cFLT_OUT);
}

template <bool kFour, int N, typename Sink>
void CEngineMORV::_filter1Ladders(const int (&v)[N], const float* const (&in)[N], Sink& sink) {
    sVoiceII* w[N];
    const sVoiceI* c[N];
    for (int g = 0; g < N; ++g) {
        w[g] = &vii[v[g]];
        c[g] = &vi[v[g]];
    }
    CLookAheadLimiter* limiters[N];
    for (int g = 0; g < N; ++g) limiters[g] = &filter1Limiter[v[g]];
    filter1Ladders<kFour, N>(w, c, {m_block.filterLimiter, m_block.lp6dBA}, limiters, in, sink, kFrames);
}

template <bool kFour>
void CEngineMORV::_filter1LadderQuad(const int (&v)[4], int n, const float (&in)[kFrames][4],
                                     float (&out)[kFrames][4]) {
    sVoiceII* w[4];
    const sVoiceI* c[4];
    CLookAheadLimiter* limiters[4];
    for (int g = 0; g < 4; ++g) {
        w[g] = g < n ? &vii[v[g]] : nullptr;
        c[g] = g < n ? &vi[v[g]] : nullptr;
        limiters[g] = g < n ? &filter1Limiter[v[g]] : &m_spareLimiters[g - 1];
    }
    const auto keepOut = [&out](int i, __m128 first, __m128 second) {
        _mm_storeu_ps(out[i], _mm_movelh_ps(first, second));
    };
    filter1LadderQuad<kFour>(w, c, n, {m_block.filterLimiter, m_block.lp6dBA}, limiters, in, keepOut);
}

template <bool kFour, typename Sink>
void CEngineMORV::_filter1LadderPairs(const int (&v)[4], const float (&in)[kFrames][4], Sink& sink) {
    sVoiceII* w[4];
    const sVoiceI* c[4];
    CLookAheadLimiter* limiters[4];
    for (int g = 0; g < 4; ++g) {
        w[g] = &vii[v[g]];
        c[g] = &vi[v[g]];
        limiters[g] = &filter1Limiter[v[g]];
    }
    filter1LadderQuad<kFour>(w, c, 4, {m_block.filterLimiter, m_block.lp6dBA}, limiters, in, sink);
}

void CEngineMORV::_outputLanesQuad(const int (&v)[4], int n, bool filter2, bool formant, OutputLanes& io) {
    sVoiceII* w[4] = {};
    for (int g = 0; g < n; ++g) w[g] = &vii[v[g]];
    const RecordLanes lanes(w, n);
    const sPart& part = p[vi[v[0]].cTIMBRE & 3];
    const float* const curve = m_block.filterLimiter;
    if (filter2 && formant)
        outputLanesQuad<true, true>(lanes, part, curve, io);
    else if (filter2)
        outputLanesQuad<true, false>(lanes, part, curve, io);
    else if (formant)
        outputLanesQuad<false, true>(lanes, part, curve, io);
}

void CEngineMORV::_filter1Step(int v, const sPart& part, float input, bool nanGuard) {
    sVoiceII& w = vii[v];
    w.cFLT_OUT = filter1(w, vi[v], part, {m_block.filterLimiter, m_block.lp6dBA}, hpfilter[v], filter1Limiter[v],
                         input, nanGuard);
    if (v == m_iLastVoice) _scopeCapture(kScopeFilter1, w.cFLT_OUT);
}

[[gnu::flatten]] void CEngineMORV::_FILTER2(int v, const morv::voice::Inputs* in) {
    const sPart& part = p[vi[v].cTIMBRE & 3];
    _filter2Step(v, part, in ? morv::voice::input(vii[v], in->filter2) : vii[v].slot(part.cFLT2_INP), false);
}

void CEngineMORV::_FILTER2(int v, const morv::voice::Inputs& in, int part, bool followed) {
    sVoiceII& w = vii[v];
    w.cFLT2_OUT = filter2(w, vi[v], p[part], {m_block.filterLimiter, m_block.lp6dBA}, hpfilter2[v],
                          filter2Limiter[v], morv::voice::input(w, in.filter2), false);
    if (followed) _scopeCapture(kScopeFilter2, w.cFLT2_OUT);
}

void CEngineMORV::_filter2Step(int v, const sPart& part, float input, bool nanGuard) {
    sVoiceII& w = vii[v];
    w.cFLT2_OUT = filter2(w, vi[v], part, {m_block.filterLimiter, m_block.lp6dBA}, hpfilter2[v], filter2Limiter[v],
                          input, nanGuard);
    if (v == m_iLastVoice) _scopeCapture(kScopeFilter2, w.cFLT2_OUT);
}

// ---------------------------------------------------------------- formant and terrain

[[gnu::flatten]] void CEngineMORV::_FORMANT(int v, const morv::voice::Inputs* in) {
    const sPart& part = p[vi[v].cTIMBRE & 3];
    _formantStep(v, part.cFF_TYP, in ? morv::voice::input(vii[v], in->formant) : vii[v].slot(part.cFF_INP));
}

void CEngineMORV::_formantStep(int v, int type, float x) {
    sVoiceII& w = vii[v];
    // Each section by name, not as an array of sections: an array of references was built on
    // the stack every sample and walked through it.
    FormantSection s1{w.cFF1_IIR_A_II += w.cFF1_IIR_A_D, w.cFF1_IIR_B_II += w.cFF1_IIR_B_D,
                      w.cFF1_IIR_C_II += w.cFF1_IIR_C_D, w.cFF1_OLD1, w.cFF1_OLD2, w.cFF1_XOLD1, w.cFF1_XOLD2};
    FormantSection s2{w.cFF2_IIR_A_II += w.cFF2_IIR_A_D, w.cFF2_IIR_B_II += w.cFF2_IIR_B_D,
                      w.cFF2_IIR_C_II += w.cFF2_IIR_C_D, w.cFF2_OLD1, w.cFF2_OLD2, w.cFF2_XOLD1, w.cFF2_XOLD2};
    FormantSection s3{w.cFF3_IIR_A_II += w.cFF3_IIR_A_D, w.cFF3_IIR_B_II += w.cFF3_IIR_B_D,
                      w.cFF3_IIR_C_II += w.cFF3_IIR_C_D, w.cFF3_OLD1, w.cFF3_OLD2, w.cFF3_XOLD1, w.cFF3_XOLD2};
    const float depth = (w.cFF_DEPTH_II += w.cFF_DEPTH_D);
    float wet = 0.0f;
    if (type == 0) {
        // Three band-passes side by side.
        wet += s1.bandPass(x);
        wet += s2.bandPass(x);
        wet += s3.bandPass(x);
    } else {
        // Three sections in a row, each filtering the one before.
        wet = s3.inRow(s2.inRow(s1.inRow(x)));
    }
    w.cFF_OUT = depth * wet + (1.0f - depth) * x;
    if (v == m_iLastVoice) _scopeCapture(kScopeFormant, w.cFF_OUT);
}

void CEngineMORV::_TERRAIN(int v) {
    if (!pTerrain) return;
    sVoiceII& w = vii[v];
    w.cTERRAIN_OUT = pTerrain[v].tick(w.slot(p[vi[v].cTIMBRE & 3].cTERRAIN_INP));
    if (v == m_iLastVoice) _scopeCapture(kScopeTerrain, w.cTERRAIN_OUT);
}
