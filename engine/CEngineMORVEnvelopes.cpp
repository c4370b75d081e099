// LFOs and ADSR envelopes of the control tick. An LFO runs once per part for all its voices
// (sync modes 0 and 1, in global_vi) or once per voice (modes 2 and above); each voice then
// smooths its LFO outputs, lets LFO cycles restart its envelopes, steps its four ADSRs with
// their delay, punch and loop, evaluates the curves of its multi-segment envelopes (scheduled
// in CEngineMORVSegments.cpp) and forms the product sources of the matrix.
//
// Phases are 24-bit and advance once per tick. Random values come from the generator of the
// voice, or of the part for its shared LFOs.
#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "engine/CEngineMORV.h"
#include "engine/ControlTickTables.h"
#include "engine/EngineGlobals.h"
#include "engine/FloatToInt.h"
#include "engine/IncrementLanes.h"
#include "engine/VoiceModulatorFields.h"

namespace {

using morv::forEachEntry;

using namespace morv::mod;

constexpr uint32_t kLfoPhaseMask = 0xFFFFFF;
constexpr double kLfoPhaseUnit = 1.0 / 16777216.0;  // 2^-24
constexpr double kRandUnit = 1.0 / 2147483648.0;    // 2^-31
constexpr int kTableWaves = 5;
constexpr int kSampleAndHold = 5;
constexpr int kRandomWave = 6;
constexpr int kPerVoiceFrom = 2;  // sync modes from 2 on run one LFO per voice
constexpr int kTempoSync = 1;
// Mode 4 runs per voice at the tempo rate its setting names (one cycle per note length, as in
// mode 1). Read as a free rate, such a setting (1 / ticks) would leave the LFO all but standing.
constexpr int kVoiceTempoSync = 4;
constexpr float kLfoOutputSmoothing = 0.7f;

// ADSR trigger modes 3..6 restart on the cycles of LFO 1..4; 7 loops.
constexpr int kTriggerFirstLfo = 3;
constexpr int kTriggerLoop = 7;
constexpr float kAttackTarget = 1.1f;
constexpr float kPunchTicks = 10.0f;
// Stage times in the time unit of the settings (10^(5T) / 1320 seconds): from a single tick
// (T = -1) to about 22 minutes (T = 1.25, a full setting plus the longest global time). Matrix
// offsets beyond that would stall an envelope, and the voice with it, for good.
constexpr float kShortestStage = -1.0f;
constexpr float kLongestStage = 1.25f;
constexpr double kLn10 = 2.3025850929940455;
constexpr double kLn100 = 4.605170185988091;
// The loop restarts when the decay comes this close to the sustain level.
constexpr float kLoopThreshold[4] = {0.003f, 0.05f, 0.05f, 0.05f};
constexpr float kCurveFlush = 1e-30f;
// An envelope output this close to its target lands on it. A decay towards a sustain of 0, or
// a release, otherwise shrinks by the same factor every tick for as long as the note lasts, and
// after a few seconds runs into the denormal range, where every step on the output and on each
// value formed from it (products, ramps) costs the processor many times a normal one: 128 held
// voices whose envelopes had decayed so took twice as long a control tick.
constexpr float kLandingDistance = 1e-30f;
float landed(float out, float target) {
    return std::fabs(target - out) < kLandingDistance ? target : out;
}

using morv::slotOf;

// The fields the per-voice pass handles four at a time lie side by side.
using morv::slotsInSteps;
static_assert(slotsInSteps({VI::cLFO1_I, VI::cLFO2_I, VI::cLFO3_I, VI::cLFO4_I}, 1) &&
                  slotsInSteps({VI::cLFO1_LEVEL, VI::cLFO2_LEVEL, VI::cLFO3_LEVEL, VI::cLFO4_LEVEL}, 1) &&
                  slotsInSteps({VI::cLFO1_IR, VI::cLFO2_IR, VI::cLFO3_IR, VI::cLFO4_IR}, 1),
              "LFO outputs, depths and waveform values");
static_assert(slotsInSteps({VI::cEG1_V_I, VI::cEG1_O_I, VI::cEG1_A_I, VI::cEG1_C_I, VI::cEG2_V_I,
                            VI::cEG2_O_I, VI::cEG2_A_I, VI::cEG2_C_I, VI::cEG3_V_I, VI::cEG3_O_I,
                            VI::cEG3_A_I, VI::cEG3_C_I, VI::cEG4_V_I, VI::cEG4_O_I, VI::cEG4_A_I,
                            VI::cEG4_C_I},
                           1) &&
                  slotsInSteps({VI::cEG1VV_I, VI::cEG2VV_I, VI::cEG3VV_I, VI::cEG4VV_I}, 1) &&
                  slotsInSteps({VI::cMEG1MW_I, VI::cMEG2MW_I, VI::cMEG3MW_I, VI::cMEG4MW_I}, 1),
              "segment envelope curves and products");
static_assert(slotsInSteps({VI::cADSR1_I, VI::cADSR2_I, VI::cADSR3_I, VI::cADSR4_I}, 2) &&
                  slotsInSteps({VI::cEG1_VELO, VI::cEG2_VELO, VI::cEG3_VELO, VI::cEG4_VELO}, 1) &&
                  slotsInSteps({VI::cEG1_MW, VI::cEG2_MW, VI::cEG3_MW, VI::cEG4_MW}, 1) &&
                  slotsInSteps({VI::cADSR1_SUS_I, VI::cADSR2_SUS_I, VI::cADSR3_SUS_I, VI::cADSR4_SUS_I}, 1),
              "envelope outputs, products and sustain levels");
constexpr bool modulatorFields() {
    for (int i = 0; i < 4; ++i) {
        const float sVoiceI::*megValue[] = {&sVoiceI::cEG1_V_I, &sVoiceI::cEG2_V_I, &sVoiceI::cEG3_V_I,
                                            &sVoiceI::cEG4_V_I};
        const float sVoiceI::*megProduct[] = {&sVoiceI::cEG1VV_I, &sVoiceI::cEG2VV_I, &sVoiceI::cEG3VV_I,
                                              &sVoiceI::cEG4VV_I};
        if (kMeg[i].value != megValue[i] || kMeg[i].velocityProduct != megProduct[i]) return false;
    }
    return kMeg[0].offset == &sVoiceI::cEG1_O_I && kMeg[0].curveA == &sVoiceI::cEG1_A_I &&
           kMeg[0].curveC == &sVoiceI::cEG1_C_I && kMeg[0].wheelProduct == &sVoiceI::cMEG1MW_I &&
           kAdsr[0].out == &sVoiceI::cADSR1_I && kAdsr[0].velocityProduct == &sVoiceI::cEG1_VELO &&
           kAdsr[0].wheelProduct == &sVoiceI::cEG1_MW && kLfo[0].out == &sVoiceI::cLFO1_I &&
           kLfo[0].levelI == &sVoiceI::cLFO1_LEVEL && kLfo[0].raw == &sVoiceI::cLFO1_IR;
}
static_assert(modulatorFields(), "the modulator fields the four-lane steps use");

// Which LFO (0..3) restarts an envelope of this trigger mode, or -1.
int restartingLfo(int trigger) {
    const int k = trigger - kTriggerFirstLfo;
    return k >= 0 && k < 4 ? k : -1;
}

// One tick of LFO n (0..3) of record r; returns whether its phase wrapped. A standing LFO
// (increment 0 or less) does not cycle, so it neither resamples nor restarts envelopes.
[[gnu::always_inline]] inline bool stepLfo(sVoiceI& r, int n, int wave, bool tempoRate, float tempoMultiplier,
                                           const sControlTables& t, morv::RandomDraws& random) {
    const LfoFields& f = kLfo[n];
    const float rate = r.*f.rateI;
    const int32_t inc = tempoRate ? morv::fastTruncToInt(rate * tempoMultiplier) : t.lfoIncrement(n, rate);
    r.*f.increment = inc;
    const uint32_t next = (static_cast<uint32_t>(r.*f.phase) + static_cast<uint32_t>(inc)) & kLfoPhaseMask;
    r.*f.phase = static_cast<int32_t>(next);
    const bool wrapped = inc > 0 && static_cast<int64_t>(next) <= inc;

    float& raw = r.*f.raw;
    if (wave == kRandomWave) {
        if (wrapped) {
            // A line to a new random target in -1..1, reached at the end of the cycle.
            const double target = 2.0 * (random.next() * kRandUnit - 0.5);
            r.*f.delta = static_cast<float>(inc * kLfoPhaseUnit * (target - raw));
        }
        raw += r.*f.delta;
        if (n == 0 && (raw > 1.0f || raw < -1.0f)) r.*f.delta = -(r.*f.delta);
    } else if (wave == kSampleAndHold) {
        // LFO 1 samples LFO 4 (still at its last tick's value); the others their predecessor.
        if (wrapped) raw = r.*kLfo[(n + 3) & 3].raw;
    } else if (wave >= 0 && wave < kTableWaves && t.lfoWaves[wave]) {
        const float* table = t.lfoWaves[wave];
        const uint32_t k = next >> 16;
        raw = static_cast<float>(next) * table[2 * k] + table[2 * k + 1];
    }
    return wrapped;
}

// The wave a sample and hold reads in the lanes of planLfoLanes: a full table of zeros.
constexpr float kNoWave[CTLLFOWaves::kTableFloats] = {};

// The LFO plan of a part (see sControlTables::LfoLanePlan): lanes when each of its LFOs runs
// per voice at a free rate on a table wave or as a sample and hold. The random wave and the
// tempo rate step one at a time.
[[gnu::noinline]] const sControlTables::LfoLanePlan& planLfoLanes(const sPart& part, int t,
                                                                  const sControlTables& tables) {
    sControlTables::LfoLanePlan& plan = tables.lfoLanes[t & 3];
    plan.known = true;
    plan.lanes = true;
    plan.holds = 0;
    for (int k = 0; k < 4; ++k) {
        const int wave = part.*kLfo[k].wave;
        const int sync = part.*kLfo[k].sync;
        const bool table = wave >= 0 && wave < kTableWaves && tables.lfoWaves[wave] != nullptr;
        plan.wave[k] = table ? tables.lfoWaves[wave] : kNoWave;
        if (wave == kSampleAndHold) plan.holds |= 1 << k;
        plan.lanes = plan.lanes && sync >= kPerVoiceFrom && sync != kVoiceTempoSync &&
                     (table || wave == kSampleAndHold);
    }
    return plan;
}
[[gnu::always_inline]] inline const sControlTables::LfoLanePlan& lfoLanePlan(const sPart& part, int t,
                                                                             const sControlTables& tables) {
    const sControlTables::LfoLanePlan& plan = tables.lfoLanes[t & 3];
    return plan.known ? plan : planLfoLanes(part, t, tables);
}

static_assert(slotsInSteps({VI::cLFO1_FRQ_I, VI::cLFO2_FRQ_I, VI::cLFO3_FRQ_I, VI::cLFO4_FRQ_I}, 1) &&
                  slotsInSteps({VI::cLFO1_FRQD_I, VI::cLFO2_FRQD_I, VI::cLFO3_FRQD_I, VI::cLFO4_FRQD_I}, 1) &&
                  slotsInSteps({VI::cLFO1_PHASE_I, VI::cLFO2_PHASE_I, VI::cLFO3_PHASE_I, VI::cLFO4_PHASE_I},
                               1),
              "LFO rates, increments and phases");

// stepLfo of the four LFOs of a voice (see planLfoLanes) as lanes; returns the lanes whose
// phase wrapped as bits 0..3.
[[gnu::always_inline]] inline int stepLfoLanes(sVoiceI& r, const sControlTables::LfoLanePlan& plan,
                                               const sSegment* increments) {
    // sControlTables::lfoIncrement of the four rates. The voices' rates mostly differ (spread, key
    // tracking), so the pass's memo would rarely serve them: the lanes neither read nor change it.
    const __m128i inc = morv::incrementLanes(increments, _mm_loadu_ps(slotOf(r, VI::cLFO1_FRQ_I)));
    auto* const phase = reinterpret_cast<__m128i*>(slotOf(r, VI::cLFO1_PHASE_I));
    const __m128i next =
        _mm_and_si128(_mm_add_epi32(_mm_loadu_si128(phase), inc), _mm_set1_epi32(kLfoPhaseMask));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(slotOf(r, VI::cLFO1_FRQD_I)), inc);
    _mm_storeu_si128(phase, next);
    // A phase (below 2^24) and a positive increment compare alike as 32- and 64-bit numbers.
    const __m128i wrapped =
        _mm_andnot_si128(_mm_cmpgt_epi32(next, inc), _mm_cmpgt_epi32(inc, _mm_setzero_si128()));

    const int cycled = _mm_movemask_ps(_mm_castsi128_ps(wrapped));

    // Every lane reads a table (a sample and hold the empty one) and a sample and hold then
    // overwrites its lane, so that the reads need no branch.
    alignas(16) int32_t at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at),
                    _mm_slli_epi32(_mm_srli_epi32(next, 16), 1));  // pair starts
    const float* const* w = plan.wave;
    const __m128 slope = _mm_setr_ps(w[0][at[0]], w[1][at[1]], w[2][at[2]], w[3][at[3]]);
    const __m128 intercept = _mm_setr_ps(w[0][at[0] + 1], w[1][at[1] + 1], w[2][at[2] + 1], w[3][at[3] + 1]);
    // Phases below 2^24 convert exactly, as in the one-at-a-time step.
    const __m128 read = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(next), slope), intercept);
    float* const out = slotOf(r, VI::cLFO1_IR);
    if (plan.holds == 0) {
        _mm_storeu_ps(out, read);
        return cycled;
    }
    // A sample and hold takes its predecessor in LFO order: LFO 1 takes LFO 4's value of the last
    // tick, the others the value their predecessor has just taken. Worked out in lanes: built in
    // memory a lane at a time, the outputs would be read back as one vector before the lane
    // stores had landed, a stall in every voice's tick.
    const __m128 last = _mm_loadu_ps(out);
    const __m128i bits = _mm_setr_epi32(1, 2, 4, 8);
    const __m128i hold = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(plan.holds), bits), bits);
    const __m128 keep = _mm_castsi128_ps(_mm_andnot_si128(wrapped, hold));
    __m128 raw = _mm_or_ps(_mm_and_ps(keep, last), _mm_andnot_ps(keep, read));
    const __m128 take = _mm_castsi128_ps(_mm_and_si128(wrapped, hold));
    if (_mm_movemask_ps(take) != 0) [[unlikely]] {
        // Each round passes a taken value one lane on; four rounds cover a chain through all
        // four LFOs.
        for (int round = 0; round < 4; ++round) {
            // {last[3], raw[0], raw[1], raw[2]}
            const __m128 before = _mm_shuffle_ps(_mm_shuffle_ps(last, raw, _MM_SHUFFLE(0, 0, 3, 3)), raw,
                                                 _MM_SHUFFLE(2, 1, 2, 0));
            raw = _mm_or_ps(_mm_and_ps(take, before), _mm_andnot_ps(take, raw));
        }
    }
    _mm_storeu_ps(out, raw);
    return cycled;
}

// Restarts an envelope that is releasing (after `delay` ticks), and releases any other. A voice
// whose key is up (and not held by the pedal) is only released: restarted, a note on the
// volume's envelope would go on cycling after its key, for good.
[[gnu::always_inline]] inline void toggleAdsr(sVoiceI& v, float delay, int m, bool held) {
    const AdsrFields& f = kAdsr[m];
    if (v.*f.stage == kStageRelease) {
        if (!held) return;
        v.*f.stage = kStageDelay;
        v.*f.punchLeft = kPunchTicks;
        v.*f.target = kAttackTarget;
        v.*f.countdown = delay;
    } else {
        v.*f.stage = kStageRelease;
        v.*f.target = 0.0f;
    }
}

// The step factor of a stage of time value T: the distance left shrinks by L (ln 10 for the
// attack, ln 100 for decay and release) over 10^(5T) / 1320 seconds.
float stageFactor(float time, double ln) {
    if (!(time > kShortestStage)) time = kShortestStage;
    if (time > kLongestStage) time = kLongestStage;
    const double ticks = std::pow(10.0, 5.0 * time) / 1320.0 * MODRATE;
    return static_cast<float>(1.0 - std::exp(-ln / (ticks + 1.0)));
}

// stageFactor, computed again only when the stage time or the control rate has changed since
// the memo's last call; otherwise the same value the memo already holds.
[[gnu::noinline]] float refreshStageFactor(CEngineMORV::sStageFactorMemo& memo, float time, double ln) {
    memo = {time, MODRATE, stageFactor(time, ln)};
    return memo.factor;
}
// The memo's hit, the common case, is inlined into the envelope step.
[[gnu::always_inline]] inline float memoStageFactor(CEngineMORV::sStageFactorMemo& memo, float time,
                                                    double ln) {
    if (memo.time == time && memo.rate == MODRATE) return memo.factor;
    return refreshStageFactor(memo, time, ln);
}

// An envelope's stage times: each worked out only when its stage needs it.
struct AdsrTimes {
    float attack() const { return base + v.*f.attackI + settings.attack[m]; }
    float decay() const { return base + v.*f.decayI + settings.decay[m]; }
    float release() const { return base + v.*f.releaseI + settings.release[m]; }

    const sVoiceI& v;
    const AdsrFields& f;
    const CEngineMORV::sAdsrTimes& settings;
    int m;
    float base;
};

// `vintage` is 0.01 times the part's vintage amount, worked out once per voice: the record's
// stores in between could otherwise change it as far as the compiler can tell.
[[gnu::always_inline]] inline AdsrTimes adsrTimes(const sVoiceI& v, const CEngineMORV::sAdsrTimes& settings,
                                                  const CVCM::Model& model, float vintage, int m, int voice) {
    const AdsrFields& f = kAdsr[m];
    const float drift = model.adsr_time_offset[voice & (CVCM::kColumns - 1)][m];
    const float base = v.cEGX_TIME_I + v.*f.timeI - vintage * drift;
    return {v, f, settings, m, base};
}

static_assert(slotsInSteps({VI::cADSR1R_I, VI::cADSR2R_I, VI::cADSR3R_I, VI::cADSR4R_I}, 2) &&
                  VI::cADSR1R_I == VI::cADSR1_I + 1,
              "envelope outputs and relative outputs in pairs");

static_assert(sizeof(CEngineMORV::sStageFactorMemo) == 3 * sizeof(float) &&
                  offsetof(CEngineMORV::sStageFactorMemo, rate) == sizeof(float) &&
                  offsetof(CEngineMORV::sStageFactorMemo, factor) == 2 * sizeof(float),
              "a stage factor memo is three floats: time, rate, factor");

// The decay step of the four envelopes of a voice as lanes, each lane the steps of the one-at-a-
// time step: the common state of a held note. Only when all four decay, none loops, all four
// memos hold the decay factor and none overshoots 1; otherwise it changes nothing and returns
// false for the one-at-a-time step.
[[gnu::always_inline]] inline bool decayAsLanes(sVoiceI& v, bool loops,
                                                const CEngineMORV::sAdsrTimes& settings,
                                                const CVCM::Model& model, float vintage, int voice,
                                                CEngineMORV::sStageFactorMemo (&memos)[4][3]) {
    if (loops) return false;
    bool decaying = true;
    forEachEntry<kAdsr>([&](auto m) { decaying = decaying && v.*kAdsr[m].stage == kStageDecay; });
    if (!decaying) return false;
    const int column = voice & (CVCM::kColumns - 1);
    const __m128 drift = _mm_loadu_ps(model.adsr_time_offset[column]);
    const __m128 timeI = _mm_setr_ps(v.cEG1_TIME_I, v.cEG2_TIME_I, v.cEG3_TIME_I, v.cEG4_TIME_I);
    const __m128 base =
        _mm_sub_ps(_mm_add_ps(_mm_set1_ps(v.cEGX_TIME_I), timeI), _mm_mul_ps(_mm_set1_ps(vintage), drift));
    const __m128 decayI = _mm_setr_ps(v.cEG1_DECAY_I, v.cEG2_DECAY_I, v.cEG3_DECAY_I, v.cEG4_DECAY_I);
    const __m128 time = _mm_add_ps(_mm_add_ps(base, decayI), _mm_loadu_ps(settings.decay));
    // The four decay memos, each read whole with the float after it (the release memo's time) and
    // turned into lanes of times, rates and factors.
    __m128 memoTime = _mm_loadu_ps(&memos[0][1].time), memoRate = _mm_loadu_ps(&memos[1][1].time),
           factor = _mm_loadu_ps(&memos[2][1].time), unused = _mm_loadu_ps(&memos[3][1].time);
    _MM_TRANSPOSE4_PS(memoTime, memoRate, factor, unused);
    const __m128 known =
        _mm_and_ps(_mm_cmpeq_ps(memoTime, time), _mm_cmpeq_ps(memoRate, _mm_set1_ps(MODRATE)));
    if (_mm_movemask_ps(known) != 0xF) return false;
    const __m128 sustain = _mm_loadu_ps(slotOf(v, VI::cADSR1_SUS_I));
    float* const pairs = slotOf(v, VI::cADSR1_I);  // output and relative output of each envelope
    __m128 out = _mm_shuffle_ps(_mm_loadu_ps(pairs), _mm_loadu_ps(pairs + 4), _MM_SHUFFLE(2, 0, 2, 0));
    out = _mm_add_ps(out, _mm_mul_ps(factor, _mm_sub_ps(sustain, out)));
    if (_mm_movemask_ps(_mm_cmpgt_ps(out, _mm_set1_ps(1.0f))) != 0) return false;
    // landed() as lanes.
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 lands =
        _mm_cmplt_ps(_mm_and_ps(_mm_sub_ps(sustain, out), magnitude), _mm_set1_ps(kLandingDistance));
    out = _mm_or_ps(_mm_and_ps(lands, sustain), _mm_andnot_ps(lands, out));

    alignas(16) float factors[4], sustains[4];
    _mm_store_ps(factors, factor);
    _mm_store_ps(sustains, sustain);
    forEachEntry<kAdsr>([&](auto m) {
        v.*kAdsr[m].decayFactor = factors[m];
        v.*kAdsr[m].target = sustains[m];
    });
    const __m128 relative = _mm_sub_ps(out, sustain);
    _mm_storeu_ps(pairs, _mm_unpacklo_ps(out, relative));
    _mm_storeu_ps(pairs + 4, _mm_unpackhi_ps(out, relative));
    return true;
}

}  // namespace

void CEngineMORV::_GlobalLFO() {
    const sControlTables tables = sControlTables::take();
    const int voices = voiceCount();
    const int last = std::clamp(m_iLastVoice, 0, voices - 1);
    // The part's most recent voice carries the matrix modulation of the rates: each part's
    // first voice going back from the most recent one, round past voice 0 (nothing below
    // changes a voice's part or rates). That is its highest voice up to the most recent one,
    // else its highest above it: all parts in one walk up the voices, which a part without a
    // voice cannot cut short anyway, with one test a voice.
    int upTo[kParts] = {-1, -1, -1, -1}, above[kParts] = {-1, -1, -1, -1};
#pragma GCC unroll 4
    for (int v = 0; v <= last; ++v) {
        const unsigned q = static_cast<unsigned>(vi[v].cTIMBRE);
        if (q < static_cast<unsigned>(kParts)) upTo[q] = v;
    }
#pragma GCC unroll 4
    for (int v = last + 1; v < voices; ++v) {
        const unsigned q = static_cast<unsigned>(vi[v].cTIMBRE);
        if (q < static_cast<unsigned>(kParts)) above[q] = v;
    }
    int recent[kParts];
    for (int q = 0; q < kParts; ++q) recent[q] = upTo[q] >= 0 ? upTo[q] : above[q];
    for (int q = 0; q < kParts; ++q) {
        sVoiceI& g = global_vi[q];
        const sPart& part = p[q];
        // Unrolled (forEachEntry): each LFO's fields at fixed offsets.
        if (recent[q] >= 0) {
            const sVoiceI& voice = vi[recent[q]];
            forEachEntry<kLfo>([&](auto k) { g.*kLfo[k].rateI = voice.*kLfo[k].rateI; });
        } else {
            forEachEntry<kLfo>([&](auto k) { g.*kLfo[k].rateI = part.*kLfo[k].rate; });
        }

        bool wrapped[4];
        forEachEntry<kLfo>([&](auto n) {
            wrapped[n] = stepLfo(g, n, part.*kLfo[n].wave, part.*kLfo[n].sync == kTempoSync, m_fLFOMultiplier,
                                 tables, m_partRandom[q]);
        });
        for (int m = 0; m < 4; ++m) {
            const int k = restartingLfo(part.*kAdsr[m].trigger);
            if (k < 0 || !wrapped[k] || part.*kLfo[k].sync >= kPerVoiceFrom) continue;
            for (int v = 0; v < voices; ++v) {
                if (vi[v].cTIMBRE == q && iVSVoiceMuteCounter[v] == 0)
                    toggleAdsr(vi[v], part.*kAdsr[m].delay, m, vi[v].cKB_GATE_I != 0 || sustainPedal);
            }
        }
    }
}

CEngineMORV::sAdsrTimes CEngineMORV::_adsrTimesOf(const sPart& part) {
    sAdsrTimes times;
    for (int m = 0; m < 4; ++m) {
        times.delay[m] = part.*kAdsr[m].delay;
        times.attack[m] = part.*kAdsr[m].attack;
        times.decay[m] = part.*kAdsr[m].decay;
        times.release[m] = part.*kAdsr[m].release;
    }
    return times;
}

namespace {

// What the envelope step reads of a voice's part and vintage model: the same for all the part's
// voices in a tick, so the pass works it out once per part.
struct PartEnvelopes {
    bool loops;     // one of the part's envelopes loops: its voices step their decays one at a time
    float vintage;  // 0.01 times the part's vintage amount
};
PartEnvelopes partEnvelopes(const CEngineMORV& e, int t) {
    bool loops = false;
    forEachEntry<kAdsr>([&](auto m) { loops = loops || e.p[t].*kAdsr[m].trigger == kTriggerLoop; });
    return {loops, 0.01f * e.vcm[t].vintage};
}

// The per-voice step of _Modulation2CPP, inlined into its walk over the voices (which spares each
// voice a call and the setup of its part) and called alone by _Modulation2Voice.
[[gnu::always_inline]] inline void stepVoiceModulators(CEngineMORV& e, int n,
                                                       const CEngineMORV::sAdsrTimes& settings,
                                                       const PartEnvelopes& envelopes,
                                                       const sControlTables& tables) {
    sVoiceI& v = e.vi[n];
    const int t = v.cTIMBRE & 3;
    const sPart& part = e.p[t];
    const sVoiceI& g = e.global_vi[t];

    // The loops over the four LFOs and envelopes are unrolled (forEachEntry), so that their
    // fields are fixed offsets in the record.
    int wrapped = 0;  // bit k: LFO k + 1 of the voice has started a cycle
    // The four waveform values as the steps left them: the lanes' vector, or the one-at-a-time
    // steps' values taken from registers (read back from the record as one vector, four
    // separate stores would first have to land).
    __m128 raw;
    if (const sControlTables::LfoLanePlan& plan = lfoLanePlan(part, t, tables); plan.lanes) {
        wrapped = stepLfoLanes(v, plan, tables.incrAfx);
        raw = _mm_loadu_ps(slotOf(v, VI::cLFO1_IR));
    } else {
        float values[4];
        forEachEntry<kLfo>([&](auto k) {
            constexpr LfoFields f = kLfo[k];
            if (part.*f.sync < kPerVoiceFrom) {
                v.*f.raw = g.*f.raw;
            } else {
                const bool tempo = part.*f.sync == kVoiceTempoSync;
                wrapped |= stepLfo(v, k, part.*f.wave, tempo, e.m_fLFOMultiplier, tables, e.m_voiceRandom[n])
                           << k;
            }
            values[k] = v.*f.raw;
        });
        raw = _mm_setr_ps(values[0], values[1], values[2], values[3]);
    }
    // The four smoothed outputs at once (outputs, depths and waveform values each side by side).
    {
        float* const out = slotOf(v, VI::cLFO1_I);
        const __m128 o = _mm_loadu_ps(out);
        const __m128 shaped = _mm_mul_ps(_mm_loadu_ps(slotOf(v, VI::cLFO1_LEVEL)), raw);
        _mm_storeu_ps(out,
                      _mm_add_ps(o, _mm_mul_ps(_mm_set1_ps(kLfoOutputSmoothing), _mm_sub_ps(shaped, o))));
    }

    // Only the voice's own LFOs count here; the part-wide ones restart in _GlobalLFO. Most ticks
    // end no cycle, and then no trigger needs reading.
    if (wrapped != 0) {
        forEachEntry<kAdsr>([&](auto m) {
            const int k = restartingLfo(part.*kAdsr[m].trigger);
            if (k >= 0 && ((wrapped >> k) & 1))
                toggleAdsr(v, settings.delay[m], m, v.cKB_GATE_I != 0 || e.sustainPedal);
        });
    }

    const CVCM::Model& drift = e.vcm[t].model;
    const float vintage = envelopes.vintage;
    if (!decayAsLanes(v, envelopes.loops, settings, drift, vintage, n, e.m_stageFactorMemo[n])) {
        forEachEntry<kAdsr>([&](auto m) {
            constexpr AdsrFields f = kAdsr[m];
            const AdsrTimes times = adsrTimes(v, settings, drift, vintage, m, n);
            CEngineMORV::sStageFactorMemo(&memo)[3] = e.m_stageFactorMemo[n][m];
            float out = v.*f.out;
            int stage = v.*f.stage;
            float factor = 0.0f;
            bool step = true;
            switch (stage) {
                case kStageDelay: {
                    e.iVSVoiceMuteCounter[n] = 0;
                    const float left = v.*f.countdown;
                    v.*f.countdown = left - 1.0f;
                    // A countdown that is not a positive whole number (from a stored sound)
                    // still ends: the delay never outlasts its ticks.
                    if (!(left > 0.0f)) {
                        v.*f.attackFactor = memoStageFactor(memo[0], times.attack(), kLn10);
                        v.*f.decayFactor = memoStageFactor(memo[1], times.decay(), kLn100);
                        v.*f.releaseFactor = memoStageFactor(memo[2], times.release(), kLn100);
                        stage = kStageAttack;
                        factor = v.*f.attackFactor;
                    } else {
                        step = false;
                    }
                    break;
                }
                case kStageAttack:
                    factor = v.*f.attackFactor = memoStageFactor(memo[0], times.attack(), kLn10);
                    break;
                case kStageDecay:
                    factor = v.*f.decayFactor = memoStageFactor(memo[1], times.decay(), kLn100);
                    v.*f.target = v.*f.sustainI;
                    break;
                case kStageRelease:
                    factor = v.*f.releaseFactor = memoStageFactor(memo[2], times.release(), kLn100);
                    break;
                case kStagePunch: {
                    const float left = v.*f.punchLeft;
                    v.*f.punchLeft = left - 1.0f;
                    if (!(left > 0.0f)) {
                        stage = kStageDecay;
                        factor = v.*f.decayFactor;
                    } else {
                        step = false;
                    }
                    break;
                }
                default:
                    factor = v.*f.holdI;
                    break;
            }
            if (step) {
                out += factor * (v.*f.target - out);
                if (out > 1.0f) {
                    out = 1.0f;
                    stage = part.*f.punch;
                    v.*f.target = v.*f.sustainI;
                }
                out = landed(out, v.*f.target);
            }
            if (part.*f.trigger == kTriggerLoop && stage == kStageDecay &&
                out < v.*f.sustainI + kLoopThreshold[m] && e._isActiveADSR(t, 5 + m)) {
                v.*f.punchLeft = kPunchTicks;
                v.*f.target = kAttackTarget;
                v.*f.countdown = settings.delay[m];
                v.cKB_KEYRAND_I =
                    static_cast<float>((e.m_voiceRandom[n].next() - 1073741823.0) / 1073741824.0);
                stage = kStageDelay;
            }
            v.*f.stage = stage;
            v.*f.out = out;
            v.*f.relative = out - v.*f.sustainI;
        });
    }

    // The multi-segment envelopes' curves, one step each, the four envelopes as lanes (each
    // envelope's value, offset and curve lie side by side). Values too small to matter are
    // flushed instead of lifted, so that no constant creeps into the curve; the value is held
    // to 0..1, NaN to 0.
    float* const meg = slotOf(v, VI::cEG1_V_I);
    __m128 value = _mm_loadu_ps(meg), offset = _mm_loadu_ps(meg + 4), curveA = _mm_loadu_ps(meg + 8),
           curveC = _mm_loadu_ps(meg + 12);
    _MM_TRANSPOSE4_PS(value, offset, curveA, curveC);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 a = _mm_mul_ps(curveA, curveC);
    a = _mm_andnot_ps(_mm_cmplt_ps(_mm_and_ps(a, magnitude), _mm_set1_ps(kCurveFlush)), a);
    curveA = a;
    const __m128 sum = _mm_add_ps(a, offset);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 below = _mm_cmplt_ps(sum, one);
    const __m128 held = _mm_or_ps(_mm_and_ps(below, sum), _mm_andnot_ps(below, one));
    value = _mm_and_ps(_mm_cmpgt_ps(sum, _mm_setzero_ps()), held);
    const __m128 values = value;
    _MM_TRANSPOSE4_PS(value, offset, curveA, curveC);
    _mm_storeu_ps(meg, value);
    _mm_storeu_ps(meg + 4, offset);
    _mm_storeu_ps(meg + 8, curveA);
    _mm_storeu_ps(meg + 12, curveC);

    const float velocity = v.cKB_VELOCITY_I;
    const float wheel = v.cMODWHEEL;
    const __m128 adsrLow = _mm_loadu_ps(slotOf(v, VI::cADSR1_I));
    const __m128 adsrHigh = _mm_loadu_ps(slotOf(v, VI::cADSR3_I));
    const __m128 adsrOuts = _mm_shuffle_ps(adsrLow, adsrHigh, _MM_SHUFFLE(2, 0, 2, 0));
    _mm_storeu_ps(slotOf(v, VI::cEG1_VELO), _mm_mul_ps(adsrOuts, _mm_set1_ps(velocity)));
    _mm_storeu_ps(slotOf(v, VI::cEG1_MW), _mm_mul_ps(adsrOuts, _mm_set1_ps(wheel)));
    v.cLFO1_VELO = v.cLFO1_I * velocity;
    v.cLFO2_VELO = v.cLFO2_I * velocity;
    v.cLFO3_AFTER = v.cLFO3_I * v.cKB_AFTRTOUCH_I;
    v.cLFO4_CC74 = v.cLFO4_I * v.cMIDI_CC74_I;
    v.cLFO1_EG2 = v.cLFO1_I * v.cADSR2_I;
    v.cLFO2_MWHEEL = v.cLFO2_I * wheel;
    _mm_storeu_ps(slotOf(v, VI::cEG1VV_I), _mm_mul_ps(values, _mm_set1_ps(velocity)));
    _mm_storeu_ps(slotOf(v, VI::cMEG1MW_I), _mm_mul_ps(values, _mm_set1_ps(wheel)));
}

}  // namespace

void CEngineMORV::_Modulation2Voice(int n, const sAdsrTimes& settings, const sControlTables& tables) {
    stepVoiceModulators(*this, n, settings, partEnvelopes(*this, vi[n].cTIMBRE & 3), tables);
}

void CEngineMORV::_Modulation2CPP() {
    if (m_wideVectors) {
        _Modulation2Wide();
    } else {
        _Modulation2Body();
    }
}

// The pass built for AVX2 (see CEngineMORV.h).
[[gnu::flatten, gnu::target("avx2")]] void CEngineMORV::_Modulation2Wide() {
    _Modulation2Body();
}

template <bool kEveryVoice>
inline void CEngineMORV::_Modulation2Walk(int begin, int end) {
    const sControlTables tables = sControlTables::take();
    // A part's stage settings are the same for all its voices in a tick.
    sAdsrTimes times[kParts];
    PartEnvelopes envelopes[kParts];
    bool known[kParts] = {};
    for (int n = begin; n < end; ++n) {
        if (!kEveryVoice && !morv::tickProcesses(iVSVoiceMuteCounter[n], n, m_iLastVoice)) continue;
        const int t = vi[n].cTIMBRE & 3;
        if (!known[t]) {
            times[t] = _adsrTimesOf(p[t]);
            envelopes[t] = partEnvelopes(*this, t);
            known[t] = true;
        }
        stepVoiceModulators(*this, n, times[t], envelopes[t], tables);
    }
}

inline void CEngineMORV::_Modulation2Body() {
    const morv::VoiceWalk walk = _voiceWalk();
    if (walk.everyVoice) {
        _Modulation2Walk<true>(walk.begin, walk.end);
    } else {
        _Modulation2Walk<false>(walk.begin, walk.end);
    }
}
