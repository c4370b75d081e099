// The voice's sound sources and first combining stages, one sample at a time: the three table
// oscillators, the two wavetable oscillators, the spectral multi-oscillator, the sub-harmonic
// oscillator, white and pink noise, the ring modulator and the five-input mixer.
//
// Phases are unsigned fixed point (a cycle is 2^25, 2^24 for the spectral partials) and every
// sum is formed in unsigned arithmetic, so that a wrapping increment or offset is never an
// overflow. Tables are segment tables read against the absolute phase: value = phase * slope
// + intercept of the segment phase >> 16. The oscillator tables hold their waves with the
// sign inverted, so the table oscillators negate what they read.
//
// The per-sample entry of a module that hands its work to a shared step is flattened (the
// step inlined into it): a call per module and sample would save and reload its registers.
#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/CEngineMORV.h"
#include "engine/FloatToInt.h"
#include "engine/ModuleMuteBits.h"
#include "engine/PinkNoiseLanes.h"
#include "engine/VoiceInputs.h"
#include "engine/VoiceStepMath.h"

namespace {

using morv::voice::addWrap;
using morv::voice::fmOffset;
using morv::voice::kPhaseMask;
using morv::voice::loadPair;
using morv::voice::readTable;

constexpr uint32_t kSlaveHalfCycle = 0x1000001;
constexpr int kScopeMultiOsc = 16;
constexpr int kScopeWT1 = 24;
constexpr uint32_t kAllPartials = 0x3F;

}  // namespace

// ---------------------------------------------------------------- table oscillators

void CEngineMORV::_OSC1(int v) {
    const sPart& part = p[vi[v].cTIMBRE & 3];
    CEngineMORVVoiceLoop::osc1(*this, v, part.cOSC1_PMTYPS != 0, part.cOSC1_X6MODE != 0, v == m_iLastVoice);
}

void CEngineMORVVoiceLoop::osc1(CEngineMORV& s, int v, bool difference, bool sixFold, bool followed) {
    sVoiceII& w = s.vii[v];
    const float* table = w.cOSC1_WT;
    if (!table) return;
    const morv::voice::Osc1Inline o{w.cOSC1_FRQ_II, w.cOSC1_FRQ_D, w.cOSC1_PHASE, w.cOSC1_PM_II, w.cOSC1_PM_D};
    const auto read = [table](uint32_t r) { return readTable(table, r); };

    if (!sixFold) {
        w.cOSC1_OUT = morv::voice::runOsc1(o, read, difference, [&](uint32_t n, int32_t inc) {
            s._syncSlaves(v, n, inc);
            if (followed) s.oscSync = true;
        });
        return;
    }
    // Six detuned copies of the wave; the first one's restart marks the scope's frames.
    int32_t* const phase[6] = {&w.cOSC1_PHASE1, &w.cOSC1_PHASE2, &w.cOSC1_PHASE3,
                               &w.cOSC1_PHASE4, &w.cOSC1_PHASE5, &w.cOSC1_PHASE6};
    const int32_t detune[6] = {w.cOSC1_DETUNE1, w.cOSC1_DETUNE2, w.cOSC1_DETUNE3,
                               w.cOSC1_DETUNE4, w.cOSC1_DETUNE5, w.cOSC1_DETUNE6};
    w.cOSC1_OUT = morv::voice::runOsc1SixFold(o, phase, detune, read, difference, [&] {
        if (followed) s.oscSync = true;
    });
}

void CEngineMORV::_syncSlaves(int v, uint32_t n, int32_t inc) {
    sVoiceII& w = vii[v];
    const sPart& part = p[vi[v].cTIMBRE & 3];
    // The slave restarts where it would be had it started when the master's cycle ended:
    // the master's overshoot scaled by the ratio of the two increments. A standing master (it
    // wraps only from a phase beyond the cycle) has no ratio to scale by: the slaves run on.
    // Tested behind the slave's mode, the increment is not tested on every master's sample.
    auto sync = [&](int32_t mode, int32_t& phase, int32_t frq) {
        if (mode == 0 || inc == 0) return;
        if (mode != 1 && static_cast<uint32_t>(phase) < kSlaveHalfCycle) return;
        const int64_t restart =
            static_cast<int64_t>(frq) * static_cast<int64_t>(n) / static_cast<int64_t>(inc);
        phase = static_cast<int32_t>(static_cast<uint32_t>(restart) & kPhaseMask);
    };
    sync(part.cOSC2_SYNC, w.cOSC2_PHASE, w.cOSC2_FRQ_II);
    sync(part.cOSC3_SYNC, w.cOSC3_PHASE, w.cOSC3_FRQ_II);
    sync(part.cWT1_SYNC, w.cWT1_PHASE, w.cWT1_FRQ_II);
    sync(part.cWT2_SYNC, w.cWT2_PHASE, w.cWT2_FRQ_II);
}

void CEngineMORV::_OSC2(int v, const morv::voice::Inputs* in) {
    const sPart& part = p[vi[v].cTIMBRE & 3];
    CEngineMORVVoiceLoop::osc2(*this, v, part.cOSC2_FM_INP != 0,
                               in ? in->osc2Fm : morv::voice::readSlot(part.cOSC2_FM_INP),
                               part.cOSC2_PMTYPS != 0);
}

void CEngineMORV::_OSC3(int v, const morv::voice::Inputs* in) {
    const sPart& part = p[vi[v].cTIMBRE & 3];
    CEngineMORVVoiceLoop::osc3(*this, v, part.cOSC3_FM_INP != 0,
                               in ? in->osc3Fm : morv::voice::readSlot(part.cOSC3_FM_INP),
                               part.cOSC3_PMTYPS != 0);
}

void CEngineMORVVoiceLoop::osc2(CEngineMORV& s, int v, bool fm, int fmSlot, bool difference) {
    sVoiceII& w = s.vii[v];
    const float* table = w.cOSC2_WT;
    if (!table) return;
    const float fmInput = fm ? morv::voice::input(w, fmSlot) : 0.0f;
    w.cOSC2_OUT = morv::voice::runTableOsc(
        morv::voice::TableOscInline{w.cOSC2_FRQ_II, w.cOSC2_FRQ_D, w.cOSC2_PM_II, w.cOSC2_PM_D,
                                    w.cOSC2_FMA_II, w.cOSC2_FMA_D, w.cOSC2_PHASE},
        [table](uint32_t r) { return readTable(table, r); }, fm, fmInput, difference);
}

void CEngineMORVVoiceLoop::osc3(CEngineMORV& s, int v, bool fm, int fmSlot, bool difference) {
    sVoiceII& w = s.vii[v];
    const float* table = w.cOSC3_WT;
    if (!table) return;
    const float fmInput = fm ? morv::voice::input(w, fmSlot) : 0.0f;
    w.cOSC3_OUT = morv::voice::runTableOsc(
        morv::voice::TableOscInline{w.cOSC3_FRQ_II, w.cOSC3_FRQ_D, w.cOSC3_PM_II, w.cOSC3_PM_D,
                                    w.cOSC3_FMA_II, w.cOSC3_FMA_D, w.cOSC3_PHASE},
        [table](uint32_t r) { return readTable(table, r); }, fm, fmInput, difference);
}

// ---------------------------------------------------------------- wavetable oscillators

[[gnu::flatten]] void CEngineMORV::_WTOSC1(int v, const morv::voice::Inputs* in) {
    _wavetableOsc(v, 0, in);
}
[[gnu::flatten]] void CEngineMORV::_WTOSC2(int v, const morv::voice::Inputs* in) {
    _wavetableOsc(v, 1, in);
}

void CEngineMORV::_wavetableOsc(int v, int osc, const morv::voice::Inputs* in) {
    sVoiceII& w = vii[v];
    const int k = vi[v].cTIMBRE & 3;
    const sPart& part = p[k];
    const bool first = osc == 0;
    int32_t& frq = first ? w.cWT1_FRQ_II : w.cWT2_FRQ_II;
    int32_t& phase = first ? w.cWT1_PHASE : w.cWT2_PHASE;
    int32_t& pm = first ? w.cWT1_PM_II : w.cWT2_PM_II;
    float& fma = first ? w.cWT1_FMA_II : w.cWT2_FMA_II;
    float& pos = first ? w.cWT1_POS_II : w.cWT2_POS_II;
    const int fmInput = first ? part.cWT1_FM_INP : part.cWT2_FM_INP;

    frq = addWrap(frq, first ? w.cWT1_FRQ_D : w.cWT2_FRQ_D);
    const uint32_t inc = static_cast<uint32_t>(frq);
    const uint32_t s = inc + static_cast<uint32_t>(phase);
    phase = static_cast<int32_t>(s & kPhaseMask);
    uint32_t r = static_cast<uint32_t>(phase);
    if (fmInput != 0) {
        const float x = in ? morv::voice::input(w, first ? in->wt1Fm : in->wt2Fm) : w.slot(fmInput);
        r = (s + fmOffset(fma, x)) & kPhaseMask;
        fma += first ? w.cWT1_FMA_D : w.cWT2_FMA_D;
    }
    pos += first ? w.cWT1_POS_D : w.cWT2_POS_D;

    // The increment picks the anti-aliased level; the followed voice shows its position.
    CWavetable& table = wavetable[osc][k];
    const bool followed = v == m_iLastVoice;
    const bool difference = (first ? part.cWT1_PMTYPS : part.cWT2_PMTYPS) != 0;
    float y = 0.0f;
    // Without a loaded table the oscillator is silent (a lookup would give +0): its phases run
    // on, its lookups are not worth a call.
    if (table.table()) {
        y = table.getInterpolatedSample(inc, r, pos, followed);
        if (difference) {
            y -= table.getInterpolatedSample(inc, (r + static_cast<uint32_t>(pm)) & kPhaseMask, pos, false);
        }
    }
    if (difference) pm = addWrap(pm, first ? w.cWT1_PM_D : w.cWT2_PM_D);
    (first ? w.cWT1_OUT : w.cWT2_OUT) = y;
    if (followed) _scopeCapture(kScopeWT1 + osc, y);
}

// ---------------------------------------------------------------- spectral and sub-harmonic

void CEngineMORV::_MULTIOSC(int v) {
    sVoiceII& w = vii[v];
    const sPart& part = p[vi[v].cTIMBRE & 3];
    const bool singlePartial = part.cOSC808_FRASTER == 8;
    const float m = (w.cOSC808_MORPH_II += w.cOSC808_MORPH_D);
    const uint32_t sounding = static_cast<uint32_t>(w.cOSC808_OSCMUTE);
    morv::voice::PartialSums sums;
    if (!singlePartial && (sounding & ~static_cast<uint32_t>(w.cOSC808_TABLED)) == 0) {
        // Every sounding partial has its tables (the tick keeps the mask where it sets them).
        using morv::voice::PartialsKnown;
        if (sounding == kAllPartials) {
            morv::voice::stepPartialLanes<PartialsKnown::allTabled>(w, kAllPartials, m, sums);
        } else {
            morv::voice::stepPartialLanes<PartialsKnown::tabled>(w, sounding, m, sums);
        }
    } else if (singlePartial || !morv::voice::stepPartialLanes(w, sounding, m, sums)) {
        sums = morv::voice::stepPartials(w, sounding, m, singlePartial);
    }
    w.cOSC808_A_OUT = sums.a;
    w.cOSC808_B_OUT = sums.b;
    if (sums.tablesMissing) return;  // the output keeps its last value
    w.cOSC808_OUT = (sums.a + sums.b) * 0.6666666f;

    if (v == m_iLastVoice) {
        if (sums.firstWrapped) oscSync = true;
        _scopeCapture(kScopeMultiOsc, w.cOSC808_OUT);
    }
}

// The six counters, their periods and their high thresholds lie side by side in the record:
// they step as lanes of two vectors (counters 1-4 and 5-6).
static_assert(VII::cTR808_2 == VII::cTR808_1 + 1 && VII::cTR808_6 == VII::cTR808_1 + 5 &&
                  VII::cTR808_1F == VII::cTR808_1 + 6 && VII::cTR808_6F == VII::cTR808_1F + 5 &&
                  VII::cTR808_1H == VII::cTR808_1F + 6 && VII::cTR808_6H == VII::cTR808_1H + 5,
              "the six counters, periods and highs form three rows");
// Counters 5-6 are read four wide: the highs' row takes in the two fields after it.
static_assert(VII::cTR808_6H + 2 < morv::kRecordSlots<sVoiceII>, "two fields follow the highs' row");

namespace {

// The six counters of the sub-harmonic oscillator stepped; all ones in the lanes of those that
// are high (counters 1-4 in `first`, 5-6 in the lower lanes of `last`; its upper lanes are of
// no counter).
struct SubHighs {
    __m128 first, last;
};

// Six square counters: each is high while above its threshold and restarts after its period;
// their counts, periods and thresholds as lanes (counters 1-4, then 5-6), for one step or for a
// block of them. Counters 5-6 are read four wide (a full read folds into the operation that uses
// it, two lanes take a load of their own): their upper two lanes take in the next row's first two
// fields (after the highs, the offset and a spare field), stepped along and never stored.
struct SubCounters {
    explicit SubCounters(sVoiceII& w) : SubCounters(rowOf(w)) {}
    explicit SubCounters(const float* row)
        : c14(_mm_loadu_ps(row)),
          c56(_mm_loadu_ps(row + 4)),
          p14(_mm_loadu_ps(row + 6)),
          p56(_mm_loadu_ps(row + 10)),
          h14(_mm_loadu_ps(row + 12)),
          h56(_mm_loadu_ps(row + 16)) {}
    // The counters' row in the record (the periods and the highs follow it).
    static float* rowOf(sVoiceII& w) {
        return reinterpret_cast<float*>(reinterpret_cast<unsigned char*>(&w) + VII::cTR808_1 * sizeof(float));
    }

    SubHighs step() {
        const __m128 one = _mm_set1_ps(1.0f);
        c14 = _mm_add_ps(c14, one);
        c56 = _mm_add_ps(c56, one);
        const __m128 high14 = _mm_cmpgt_ps(c14, h14);
        const __m128 high56 = _mm_cmpgt_ps(c56, h56);
        // Only a high counter restarts; subtracting +0 leaves the others as they are.
        c14 = _mm_sub_ps(c14, _mm_and_ps(_mm_and_ps(high14, _mm_cmpgt_ps(c14, p14)), p14));
        c56 = _mm_sub_ps(c56, _mm_and_ps(_mm_and_ps(high56, _mm_cmpgt_ps(c56, p56)), p56));
        return {high14, high56};
    }

    void keep(sVoiceII& w) const {
        float* const to = rowOf(w);
        _mm_storeu_ps(to, c14);
        _mm_storel_pi(reinterpret_cast<__m64*>(to + 4), c56);
    }

    __m128 c14, c56, p14, p56, h14, h56;
};

inline SubHighs stepSubCounters(sVoiceII& w) {
    SubCounters counters(w);
    const SubHighs highs = counters.step();
    counters.keep(w);
    return highs;
}

// The number of high counters from the two halves' lane masks (counters 1-4 in bits 0-3, 5-6 in
// bits 4-5; bits 6-7 are of no counter).
constexpr auto kHighCounters = [] {
    std::array<uint8_t, 256> count{};
    for (int mask = 0; mask < 256; ++mask)
        for (int bit = 0; bit < 6; ++bit) count[mask] += (mask >> bit) & 1;
    return count;
}();

inline int highCounters(const SubHighs& h) {
    return kHighCounters[_mm_movemask_ps(h.first) | _mm_movemask_ps(h.last) << 4];
}

}  // namespace

void CEngineMORV::_TR808(int v) {
    sVoiceII& w = vii[v];
    const SubHighs h = stepSubCounters(w);
    // Every high counter adds 0.33 to the offset, in counter order; a low one adds +0, which
    // changes nothing the output shows (only -0 becomes +0, and both end as -1 below).
    const __m128 step = _mm_set1_ps(0.33f);
    __m128 a14 = _mm_and_ps(h.first, step);
    __m128 a56 = _mm_and_ps(h.last, step);
    __m128 o = _mm_set_ss(w.cTR808_OFFSET);
    for (int k = 0; k < 4; ++k) {
        o = _mm_add_ss(o, a14);
        a14 = _mm_shuffle_ps(a14, a14, _MM_SHUFFLE(0, 3, 2, 1));
    }
    o = _mm_add_ss(o, a56);
    o = _mm_add_ss(o, _mm_shuffle_ps(a56, a56, _MM_SHUFFLE(0, 3, 2, 1)));
    w.cTR808_OUT = _mm_cvtss_f32(o) - 1.0f;
}

// The offset does not move within a block: the sums the output can take are formed when the
// block starts, each as the synth's step forms it (0.33 added once per high counter, in turn;
// the +0 of a low counter is left out, which changes only -0 into +0 before the - 1).
void CEngineMORVVoiceLoop::subHarmonicOutputs(const sVoiceII& w, float (&out)[8]) {
    float o = w.cTR808_OFFSET;
    out[0] = o - 1.0f;
    for (int c = 1; c <= 6; ++c) {
        o += 0.33f;
        out[c] = o - 1.0f;
    }
    out[7] = out[6];
}

void CEngineMORVVoiceLoop::subHarmonic(CEngineMORV& s, int v, const float (&outputs)[8]) {
    sVoiceII& w = s.vii[v];
    const SubHighs h = stepSubCounters(w);
    w.cTR808_OUT = outputs[highCounters(h)];
}

// ---------------------------------------------------------------- noise, ring modulator, mixer

namespace {

// The white noise generator's multiplier, and the scale of its words to 0..2 (also the scale of
// the dither to the noise). Shared by the one-voice step and the pair's lanes.
constexpr uint32_t kNoiseMultiplier = 69069u;
constexpr double kNoiseScale = 4.6566129e-10;
// The noise's DC blocker: the pole and the input's gain.
constexpr float kNoiseBlockerPole = 0.998f;
constexpr float kNoiseBlockerGain = 0.002f;

// One sample of the voice's white noise generator, with the empty input's dither and the DC
// blocker that follow it; the DC-free sample.
inline float whiteNoise(CEngineMORV& s, int v) {
    sVoiceII& w = s.vii[v];
    // A multiplicative generator without addend: a seed of 0 stays 0 (seeds are drawn at reset).
    s.iRandomValue[v] *= kNoiseMultiplier;
    const float white = static_cast<float>(static_cast<double>(s.iRandomValue[v]) * kNoiseScale) - 1.0f;
    // The empty input carries a dither far below hearing, so that no filter decays into denormals.
    w.cZERO_OUT = static_cast<float>(static_cast<double>(white) * kNoiseScale);
    w.cAC_NOISE = kNoiseBlockerGain * white + kNoiseBlockerPole * w.cAC_NOISE;
    const float noise = white - w.cAC_NOISE;
    w.cNOISE_OUT = noise;
    return noise;
}

}  // namespace

void CEngineMORV::_NOISE(int v) {
    const float noise = whiteNoise(*this, v);
    if (p[vi[v].cTIMBRE & 3].cMUTEMODUL & morv::mod::kMuteNoise) return;
    // Pink noise: six one-pole filters of staggered corners summed.
    using morv::voice::kPinkGain;
    using morv::voice::kPinkPole;
    float& b1 = fPinkBuf1[v];
    float& b2 = fPinkBuf2[v];
    float& b3 = fPinkBuf3[v];
    float& b4 = fPinkBuf4[v];
    float& b5 = fPinkBuf5[v];
    float& b6 = fPinkBuf6[v];
    b1 = kPinkPole[0] * b1 + kPinkGain[0] * noise;
    b2 = kPinkPole[1] * b2 + kPinkGain[1] * noise;
    b3 = kPinkPole[2] * b3 + kPinkGain[2] * noise;
    b4 = kPinkPole[3] * b4 + kPinkGain[3] * noise;
    b5 = kPinkPole[4] * b5 + kPinkGain[4] * noise;
    b6 = kPinkPole[5] * b6 + kPinkGain[5] * noise;
    vii[v].cPINKNOISE_OUT = b1 + b2 + b3 + b4 + b5 + b6;
}

// whiteNoise() lane by lane. The generators' products in the 64-bit halves, whose low words
// carry on; an unsigned word becomes a double as the signed word of its top bit flipped, plus
// 2^31 (exact, as the direct conversion).
CEngineMORVVoiceLoop::NoisePair::NoisePair(const CEngineMORV& s, const int (&v)[2],
                                           const PinkLanes (&lanes)[2])
    : seed(_mm_setr_epi32(static_cast<int>(s.iRandomValue[v[0]]), 0, static_cast<int>(s.iRandomValue[v[1]]),
                          0)),
      blocker(_mm_setr_ps(s.vii[v[0]].cAC_NOISE, s.vii[v[1]].cAC_NOISE, 0.0f, 0.0f)),
      pinks(morv::voice::PinkPair::load(lanes[0], lanes[1])) {}

CEngineMORVVoiceLoop::NoisePair::Sample CEngineMORVVoiceLoop::NoisePair::next(bool pink) {
    const __m128d scale = _mm_set1_pd(kNoiseScale);
    seed = _mm_mul_epu32(seed, _mm_set1_epi32(static_cast<int>(kNoiseMultiplier)));
    const __m128i words = _mm_shuffle_epi32(seed, _MM_SHUFFLE(3, 3, 2, 0));
    const __m128i flipped = _mm_xor_si128(words, _mm_set1_epi32(static_cast<int>(0x80000000u)));
    const __m128d unit = _mm_add_pd(_mm_cvtepi32_pd(flipped), _mm_set1_pd(2147483648.0));
    const __m128 white = _mm_sub_ps(_mm_cvtpd_ps(_mm_mul_pd(unit, scale)), _mm_set1_ps(1.0f));
    const __m128 zero = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(white), scale));
    blocker = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(kNoiseBlockerGain), white),
                         _mm_mul_ps(_mm_set1_ps(kNoiseBlockerPole), blocker));
    const __m128 noise = _mm_sub_ps(white, blocker);
    return {zero, blocker, noise, pink ? pinks.step(noise) : _mm_setzero_ps()};
}

void CEngineMORVVoiceLoop::NoisePair::step(CEngineMORV& s, const int (&v)[2], bool pink) {
    const Sample x = next(pink);
    for (int g = 0; g < 2; ++g) {
        sVoiceII& w = s.vii[v[g]];
        w.cZERO_OUT = x.zero[g];
        w.cAC_NOISE = x.blocker[g];
        w.cNOISE_OUT = x.noise[g];
        if (pink) w.cPINKNOISE_OUT = x.pink[g];
    }
}

void CEngineMORVVoiceLoop::NoisePair::keep(CEngineMORV& s, const int (&v)[2], PinkLanes (&lanes)[2]) const {
    pinks.store(lanes[0], lanes[1]);
    const __m128i words = _mm_shuffle_epi32(seed, _MM_SHUFFLE(3, 3, 2, 0));
    s.iRandomValue[v[0]] = static_cast<uint32_t>(_mm_cvtsi128_si32(words));
    s.iRandomValue[v[1]] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(words, 4)));
}

void CEngineMORVVoiceLoop::noise(CEngineMORV& s, int v, bool pink, morv::voice::PinkLanes& lanes) {
    const float noise = whiteNoise(s, v);
    if (pink) s.vii[v].cPINKNOISE_OUT = lanes.step(noise);
}

[[gnu::flatten]] void CEngineMORV::_RM(int v, const morv::voice::Inputs* in) {
    sVoiceII& w = vii[v];
    const sPart& part = p[vi[v].cTIMBRE & 3];
    const float a = in ? morv::voice::input(w, in->ring1) : w.slot(part.cRM_1_INP);
    const float b = in ? morv::voice::input(w, in->ring2) : w.slot(part.cRM_2_INP);
    w.cRM_OUT = _ringModulate(v, a, b, part.cRM_MODE != 0);
}

float CEngineMORV::_ringModulate(int v, float a, float b, bool amplitude) {
    // Amplitude mode: the modulator becomes a unipolar gain (a bipolar -1..1 becomes 0..2).
    if (amplitude) b = std::max(0.0f, b + 1.0f);

    // The product at four times the rate, so that its sum frequencies fold back less: the
    // inputs are zero-stuffed and low-passed, the product low-passed and decimated.
    float x1[4], x2[4];
    CIIRFilter::interpolatePair(iir4xRMIn1[v], iir4xRMIn2[v], a, b, x1, x2);
    float product[4];
    for (int k = 0; k < 4; ++k) product[k] = x1[k] * x2[k];
    return 16.0f * iir4xRMOut[v].decimate(product);
}

[[gnu::flatten]] void CEngineMORV::_MIX(int v, const morv::voice::Inputs* in) {
    if (in) {
        CEngineMORVVoiceLoop::mix(*this, v, *in, v == m_iLastVoice,
                                  [this, v] { return morv::voice::stepMixLevels(vii[v]); });
        return;
    }
    sVoiceII& w = vii[v];
    const sPart& part = p[vi[v].cTIMBRE & 3];
    const float x[5] = {w.slot(part.cMIX_1_INP), w.slot(part.cMIX_2_INP), w.slot(part.cMIX_3_INP),
                        w.slot(part.cMIX_4_INP), w.slot(part.cMIX_5_INP)};
    _mixInputs(v, x);
}

template <typename StepLevels>
void CEngineMORVVoiceLoop::mix(CEngineMORV& s, int v, const Inputs& in, bool followed,
                               const StepLevels& levels) {
    const sVoiceII& w = s.vii[v];
    using morv::voice::input;
    const float x[5] = {input(w, in.mix[0]), input(w, in.mix[1]), input(w, in.mix[2]), input(w, in.mix[3]),
                        input(w, in.mix[4])};
    // Unless something reads the tilted copies within the block, the block render runs them
    // over the block's mixer outputs after the samples.
    mixAt(s, v, x, levels(), in.tiltRead, followed);
}

void CEngineMORVVoiceLoop::mixAt(CEngineMORV& s, int v, const float (&in)[5],
                                 const morv::voice::MixLevels& levels, bool tilt, bool followed) {
    sVoiceII& w = s.vii[v];
    morv::voice::mixSumsAt(w, levels, in);
    if (tilt) {
        // Tilted copies: darker (a -11 dB shelf above 500 Hz, doubled) and brighter (a +8.5 dB
        // shelf above 2 kHz, halved).
        w.cMIX_OUT_LP = 2.0f * s.lowpass[v].tick(w.cMIX_OUT);
        w.cMIX_OUT_HP = 0.5f * s.highpass[v].tick(w.cMIX_OUT);
    }
    if (followed) s._scopeCapture(kScopeMix, w.cMIX_OUT);
}

void CEngineMORV::_mixInputs(int v, const float (&in)[5]) {
    CEngineMORVVoiceLoop::mixAt(*this, v, in, morv::voice::stepMixLevels(vii[v]), true, v == m_iLastVoice);
}
