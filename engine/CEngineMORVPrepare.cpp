// The last passes of the control tick: each voice's modulated control record becomes what the
// voice path consumes during the next 32 samples. _Modulation3CPP converts pitches into phase
// increments and filter settings into coefficients; _Modulation4CPP sets the per-sample ramps
// (a running value _II and its increment _D) and the table pointers, and plans the spectral
// oscillator's crossfades (_OSC808_OneOsc); _setTerrain sets up the terrain filter after the
// segment pass has scheduled the voice's envelopes.
//
// Ramps: a float target y gets D = (y - II) * cSMPL_MOD_D; an integer increment gets
// D = (y - II) >> (5 - cSMPL_DIVIDE), arithmetic, and snaps to y when that is 0; a pulse offset
// takes the difference as unsigned and shifts it logically (the voice path reads offsets
// modulo its 25-bit phase) and never snaps.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <numbers>

#include "engine/CEngineMORV.h"
#include "engine/ControlTickTables.h"
#include "engine/EngineGlobals.h"
#include "engine/FloatToInt.h"
#include "engine/IncrementLanes.h"
#include "engine/VoiceModulatorFields.h"

namespace {

using namespace morv::mod;
using morv::forEachEntry;
using morv::forIndex;
using T = CTLParameter::Table;

constexpr float kPhaseUnit = 16777216.0f;     // 2^24: half an oscillator cycle
constexpr uint32_t kPulseLowest = 335544;     // 0.02 * 2^24
constexpr uint32_t kPulseHighest = 33218886;  // 1.98 * 2^24
constexpr float kFmScale = 5.092958f;         // 16 / pi
// FM depth (after scaling by 2^24) at most 8 half cycles per unit of input, eight times the
// deepest setting, so that the voice path's depth * input stays an int for inputs up to 3.
constexpr float kFmDepthLimit = 8.0f * kPhaseUnit;
constexpr float kNoteToPitch = 0.00520833f;  // 1/192: a semitone
constexpr float kCutoffSlew = 0.041666668f;  // a falling cutoff covers 1/24 of the way per tick
constexpr double kCent = 1.0 / 19200.0;
constexpr float kHighestCutoff = 0.999f;
constexpr int kLastSampleDivide = 5;
constexpr float kMixerJump = 0.3f;
constexpr float kEnvelopeJump = 0.5f;
constexpr float kPanSmoothing = 0.025f;
constexpr float kMutedVolume = 1e-8f;
constexpr int kCustomRow = 64;  // the custom wave row of oscillator 1; oscillators 2 and 3 have 65, 66

// --------------------------------------------------------------- ramps

float finiteOr(float y, float fallback) {
    return std::isfinite(y) ? y : fallback;
}

// The test is a branch, not a select: a target is almost always finite, and the select's
// moves of the target through a general register cost more than the predicted branch.
void rampFloat(float& ii, float& d, float target, float k) {
    const float from = ii;
    if (std::isfinite(target)) [[likely]] {
        d = (target - from) * k;
    } else {
        d = (from - from) * k;
    }
}

// rampFloat for a target that cannot be infinite or NaN (held or built from held values):
// finiteOr would pass it through, so the step is the same without the test.
void rampFinite(float& ii, float& d, float target, float k) {
    d = (target - ii) * k;
}

void jumpFloat(float& ii, float& d, float target) {
    ii = finiteOr(target, ii);
    d = 0.0f;
}

// A float ramp that jumps instead when the target is further away than `limit`.
void rampOrJump(float& ii, float& d, float target, float k, float limit) {
    if (std::fabs(target - ii) <= limit) {
        rampFloat(ii, d, target, k);
    } else {
        jumpFloat(ii, d, target);
    }
}

// The step is held to the int range (it can leave it only unshifted): one test of whether it
// fits, rather than one against each end. A ramp that has arrived (at its target, step 0)
// would be given the same step and value again: held notes spend most ticks there, and the
// two compares are cheaper than the 64-bit step and its range test.
void rampIncrement(int32_t& ii, int32_t& d, int32_t target, int shift) {
    if (target == ii && d == 0) return;
    const int64_t step = (static_cast<int64_t>(target) - ii) >> shift;
    int32_t held = static_cast<int32_t>(step);
    if (held != step) [[unlikely]]
        held = step < 0 ? INT32_MIN : INT32_MAX;
    d = held;
    if (held == 0) ii = target;
}

void rampOffset(int32_t& ii, int32_t& d, uint32_t target, int shift) {
    d = static_cast<int32_t>((target - static_cast<uint32_t>(ii)) >> shift);
}

// The float ramps four at a time, each lane as rampFloat and rampOrJump compute it (the same
// subtraction and multiplication, the selects branch-free). Running values and increments are
// either four neighbours each (`ii`, `d`) or four neighbouring pairs II, D (`pairs`).
// The lanes are almost always all finite: then a predicted branch spares the select.
__m128 finiteOr4(__m128 y, __m128 fallback) {
    const __m128 magnitude = _mm_and_ps(y, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
    const __m128 finite = _mm_cmplt_ps(magnitude, _mm_set1_ps(std::numeric_limits<float>::infinity()));
    if (_mm_movemask_ps(finite) == 0xF) [[likely]]
        return y;
    return _mm_or_ps(_mm_and_ps(finite, y), _mm_andnot_ps(finite, fallback));
}

__m128 rampStep4(__m128 ii, __m128 target, float k) {
    return _mm_mul_ps(_mm_sub_ps(finiteOr4(target, ii), ii), _mm_set1_ps(k));
}

void rampFloat4(float* ii, float* d, __m128 target, float k) {
    _mm_storeu_ps(d, rampStep4(_mm_loadu_ps(ii), target, k));
}

// rampOrJump on four lanes: the new running values and increments.
struct RampPair {
    __m128 ii, d;
};
RampPair rampOrJump4(__m128 ii, __m128 target, float k, float limit) {
    const __m128 distance = _mm_and_ps(_mm_sub_ps(target, ii), _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
    const __m128 near = _mm_cmple_ps(distance, _mm_set1_ps(limit));
    const __m128 step = rampStep4(ii, target, k);
    const __m128 jumped = finiteOr4(target, ii);
    return {_mm_or_ps(_mm_and_ps(near, ii), _mm_andnot_ps(near, jumped)), _mm_and_ps(near, step)};
}

void rampOrJump4(float* ii, float* d, __m128 target, float k, float limit) {
    const RampPair r = rampOrJump4(_mm_loadu_ps(ii), target, k, limit);
    _mm_storeu_ps(ii, r.ii);
    _mm_storeu_ps(d, r.d);
}

// Four pairs II, D: the running values and the increments apart, and back.
RampPair loadPairs(const float* pairs) {
    const __m128 a = _mm_loadu_ps(pairs);
    const __m128 b = _mm_loadu_ps(pairs + 4);
    return {_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))};
}
void storePairs(float* pairs, RampPair r) {
    _mm_storeu_ps(pairs, _mm_unpacklo_ps(r.ii, r.d));
    _mm_storeu_ps(pairs + 4, _mm_unpackhi_ps(r.ii, r.d));
}

// Seven neighbouring pairs as lanes 0-3 and 3-6 (lane 3 twice, with the same result). Both
// halves are read before either is written: the second half's read overlaps the first half's
// write, and a read that overlaps a store only in part waits until the store has landed.
void rampFloatPairs7(float* pairs, const float* targets, float k) {
    RampPair low = loadPairs(pairs);
    RampPair high = loadPairs(pairs + 6);
    low.d = rampStep4(low.ii, _mm_loadu_ps(targets), k);
    high.d = rampStep4(high.ii, _mm_loadu_ps(targets + 3), k);
    storePairs(pairs, low);
    storePairs(pairs + 6, high);
}

void rampOrJumpPairs4(float* pairs, const float* targets, float k, float limit) {
    storePairs(pairs, rampOrJump4(loadPairs(pairs).ii, _mm_loadu_ps(targets), k, limit));
}

using morv::slotOf;

// A pulse offset held to 2 %..198 % of half a cycle, compared as unsigned: a negative offset,
// which the voice path would read as one just short of a whole cycle, takes the upper limit.
uint32_t pulseOffset(int32_t offset) {
    return std::clamp(static_cast<uint32_t>(offset), kPulseLowest, kPulseHighest);
}
uint32_t pulseOffset(float offset) {
    return pulseOffset(morv::fastTruncToInt(offset));
}

// The FM depth target of a depth already scaled by 2^24; a negative depth (or NaN) becomes 0,
// so the target is always finite.
float fmTarget(float& depth) {
    if (!(depth > 0.0f)) depth = 0.0f;
    if (depth > kFmDepthLimit) depth = kFmDepthLimit;
    return depth * kFmScale;
}

// lookup() with the position held to 0..n by the processor's max and min, which give what
// lookup's tests give (a NaN, a negative position or -0 becomes +0, one past n becomes n)
// without branches; the entry and the line through it are the same. The position goes in as
// four equal lanes (only the lowest is read): one shuffle, where setting the lowest lane
// alone would move it through a general register to clear the others.
float tableAt(const sSegment* table, int n, float v) {
    const __m128 position = _mm_set1_ps(v * static_cast<float>(n));
    const float x =
        _mm_cvtss_f32(_mm_min_ss(_mm_max_ss(position, _mm_setzero_ps()), _mm_set1_ps(static_cast<float>(n))));
    const int k = std::min(static_cast<int>(x), n - 1);
    return table[k].slope * x + table[k].intercept;
}

// The square root of a value that is not negative: the processor's root, which std::sqrt
// gives too but only after a test for negative input (for errno). The value goes in as four
// equal lanes, as in tableAt.
float rootOf(float notNegative) {
    return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set1_ps(notNegative)));
}

int32_t incrementOf(const sSegment* table, float pitch) {
    return morv::fastTruncToInt(tableAt(table, 4096, pitch));
}

// The modules a voice of part t must prepare: those not muted in its part, and for timbre A
// of a pair not in timbre B either (the matrix pass skips the slots of the others by the same
// mask).
int32_t activeMask(const sPart* parts, int t) {
    return morv::mod::unpreparedModules(parts, t);
}

// --------------------------------------------------------------- oscillators

struct Osc {
    int32_t mute;
    float sVoiceI::*pitch;
    int32_t sVoiceI::*increment;
    float sVoiceI::*pulse;  // null: oscillator 1, whose offset is kept in cOSC1_PM_I
    bool scalePulse;        // oscillator 3 keeps its raw offset
    float sVoiceI::*fm;
    int32_t sVoiceII::*incII;
    int32_t sVoiceII::*incD;
    int32_t sVoiceII::*pmII;
    int32_t sVoiceII::*pmD;
    float sVoiceII::*fmII;
    float sVoiceII::*fmD;
};
constexpr Osc kOscs[5] = {
    {kMuteOSC1, &sVoiceI::cOSC1_FRQ_I, &sVoiceI::cOSC1_FRQD_I, nullptr, false, nullptr,
     &sVoiceII::cOSC1_FRQ_II, &sVoiceII::cOSC1_FRQ_D, &sVoiceII::cOSC1_PM_II, &sVoiceII::cOSC1_PM_D, nullptr,
     nullptr},
    {kMuteOSC2, &sVoiceI::cOSC2_FRQ_I, &sVoiceI::cOSC2_FRQD_I, &sVoiceI::cOSC2_PM, true, &sVoiceI::cOSC2_FMA,
     &sVoiceII::cOSC2_FRQ_II, &sVoiceII::cOSC2_FRQ_D, &sVoiceII::cOSC2_PM_II, &sVoiceII::cOSC2_PM_D,
     &sVoiceII::cOSC2_FMA_II, &sVoiceII::cOSC2_FMA_D},
    {kMuteOSC3, &sVoiceI::cOSC3_FRQ_I, &sVoiceI::cOSC3_FRQD_I, &sVoiceI::cOSC3_PM, false, &sVoiceI::cOSC3_FMA,
     &sVoiceII::cOSC3_FRQ_II, &sVoiceII::cOSC3_FRQ_D, &sVoiceII::cOSC3_PM_II, &sVoiceII::cOSC3_PM_D,
     &sVoiceII::cOSC3_FMA_II, &sVoiceII::cOSC3_FMA_D},
    {kMuteWTOSC1, &sVoiceI::cWT1_FRQ_I, &sVoiceI::cWT1_FRQD_I, &sVoiceI::cWT1_PM, true, &sVoiceI::cWT1_FMA,
     &sVoiceII::cWT1_FRQ_II, &sVoiceII::cWT1_FRQ_D, &sVoiceII::cWT1_PM_II, &sVoiceII::cWT1_PM_D,
     &sVoiceII::cWT1_FMA_II, &sVoiceII::cWT1_FMA_D},
    {kMuteWTOSC2, &sVoiceI::cWT2_FRQ_I, &sVoiceI::cWT2_FRQD_I, &sVoiceI::cWT2_PM, true, &sVoiceI::cWT2_FMA,
     &sVoiceII::cWT2_FRQ_II, &sVoiceII::cWT2_FRQ_D, &sVoiceII::cWT2_PM_II, &sVoiceII::cWT2_PM_D,
     &sVoiceII::cWT2_FMA_II, &sVoiceII::cWT2_FMA_D},
};
constexpr int kWavetableOscs = 3;  // kOscs[3], kOscs[4]

// Table oscillators 1-3: the wave row and the audio record's table pointer.
struct OscTable {
    int32_t sPart::*row;
    const float* sVoiceII::*table;
};
constexpr OscTable kOscTables[3] = {
    {&sPart::cOSC1_WTBASE, &sVoiceII::cOSC1_WT},
    {&sPart::cOSC2_WTBASE, &sVoiceII::cOSC2_WT},
    {&sPart::cOSC3_WTBASE, &sVoiceII::cOSC3_WT},
};

// --------------------------------------------------------------- filters

// Where the second stage of the two-stage filter takes its input, and what is added to its
// output: the first stage's output, the filter's driven input, or nothing.
enum class Route { SubOut, Driven, Zero };

// The two-stage filter types 0..5: the coefficient tables of each stage, whether a stage is
// tuned to the shifted cutoff, the numerator constants B0 and B1 and the routing.
struct TwoStage {
    T a0, c0, d0;
    bool firstShifted;
    bool second;
    T a1, c1, d1;
    bool secondShifted;
    float b0, b1;
    Route input2;
    Route sum;
};
constexpr TwoStage kTwoStage[6] = {
    {T::BLP24dBCutoffToA0, T::BLP24dBCutoffToC0, T::BLP24dBCutoffToD0, false, true, T::BLP24dBCutoffToA1,
     T::BLP24dBCutoffToC1, T::BLP24dBCutoffToD1, true, 2.0f, 2.0f, Route::SubOut, Route::Zero},
    {T::BHP24dBCutoffToA0, T::BHP24dBCutoffToC0, T::BHP24dBCutoffToD0, false, true, T::BHP24dBCutoffToA1,
     T::BHP24dBCutoffToC1, T::BHP24dBCutoffToD1, true, -2.0f, -2.0f, Route::SubOut, Route::Zero},
    {T::BLP12dBCutoffToA0, T::BLP12dBCutoffToC0, T::BLP12dBCutoffToD0, true, true, T::BHP12dBCutoffToA0,
     T::BHP12dBCutoffToC0, T::BHP12dBCutoffToD0, false, 2.0f, -2.0f, Route::SubOut, Route::Zero},
    {T::BLP12dBCutoffToA0, T::BLP12dBCutoffToC0, T::BLP12dBCutoffToD0, false, true, T::BHP12dBCutoffToA0,
     T::BHP12dBCutoffToC0, T::BHP12dBCutoffToD0, true, 2.0f, -2.0f, Route::Driven, Route::SubOut},
    {T::BLP12dBCutoffToA0, T::BLP12dBCutoffToC0, T::BLP12dBCutoffToD0, false, false, T::BLP12dBCutoffToA0,
     T::BLP12dBCutoffToC0, T::BLP12dBCutoffToD0, false, 2.0f, 0.0f, Route::Zero, Route::SubOut},
    {T::BHP12dBCutoffToA0, T::BHP12dBCutoffToC0, T::BHP12dBCutoffToD0, false, false, T::BHP12dBCutoffToA0,
     T::BHP12dBCutoffToC0, T::BHP12dBCutoffToD0, false, -2.0f, 0.0f, Route::Zero, Route::SubOut},
};
constexpr int kLadder24 = 6;
constexpr int kLadder18 = 7;
constexpr int kFirstOrderHighpass = 8;

struct Filter {
    int32_t mute;
    int subOut;                   // slot of the first stage's output in the audio record
    float highpassResonanceSign;  // filter 2 feeds back its 24 dB high-pass the other way round
    int32_t sPart::*type;
    float sPart::*b0;
    float sPart::*b1;
    int32_t sPart::*input2;
    int32_t sPart::*inputSum;
    float sVoiceI::*cutoff;
    float sVoiceI::*reson;
    float sVoiceI::*drive;
    float sVoiceI::*shift;
    float sVoiceI::*slew;
    int32_t sVoiceI::*change;
    float sVoiceI::*coeff[6];  // A0, C0, D0, A1, C1, D1
    float sVoiceI::*gain;
    float sVoiceII::*cutoffII;
    float sVoiceII::*cutoffD;
    float sVoiceII::*resonII;
    float sVoiceII::*resonD;
    float sVoiceII::*driveII;
    float sVoiceII::*driveD;
    float sVoiceII::*shiftII;
    float sVoiceII::*shiftD;
    float sVoiceII::*coeffII[6];
    float sVoiceII::*coeffD[6];
    float sVoiceII::*gainII;
    float sVoiceII::*gainD;
    float sVoiceII::*state[8];  // OLD1..4, SUBOUT, RESOINP, OUT, the DC blocker
    FO_HPF (CEngineMORV::*highpass)[CEngineMORV::kVoices];
    CLookAheadLimiter (CEngineMORV::*limiter)[CEngineMORV::kVoices];
};
#define MORV_FILTER(F, hp, lim, z, mute, sign)                                                            \
    Filter {                                                                                              \
        mute, VII::c##F##_SUBOUT, sign, &sPart::c##F##_TYP, &sPart::c##F##_IIR_B0, &sPart::c##F##_IIR_B1, \
            &sPart::c##F##_INP2, &sPart::c##F##_INPSUM, &sVoiceI::c##F##_CUTOFF, &sVoiceI::c##F##_RESON,  \
            &sVoiceI::c##F##_DRIVE, &sVoiceI::c##F##_SHIFT, &sVoiceI::c##F##_CUTOFF_S,                    \
            &sVoiceI::c##F##_CHANGE_I,                                                                    \
            {&sVoiceI::c##F##_IIR_A0_I, &sVoiceI::c##F##_IIR_C0_I, &sVoiceI::c##F##_IIR_D0_I,             \
             &sVoiceI::c##F##_IIR_A1_I, &sVoiceI::c##F##_IIR_C1_I, &sVoiceI::c##F##_IIR_D1_I},            \
            &sVoiceI::c##F##_GAIN_I, &sVoiceII::c##F##_CUTOFF_II, &sVoiceII::c##F##_CUTOFF_D,             \
            &sVoiceII::c##F##_RESON_II, &sVoiceII::c##F##_RESON_D, &sVoiceII::c##F##_DRIVE_II,            \
            &sVoiceII::c##F##_DRIVE_D, &sVoiceII::c##F##_SHIFT_II, &sVoiceII::c##F##_SHIFT_D,             \
            {&sVoiceII::c##F##_IIR_A0_II, &sVoiceII::c##F##_IIR_C0_II, &sVoiceII::c##F##_IIR_D0_II,       \
             &sVoiceII::c##F##_IIR_A1_II, &sVoiceII::c##F##_IIR_C1_II, &sVoiceII::c##F##_IIR_D1_II},      \
            {&sVoiceII::c##F##_IIR_A0_D, &sVoiceII::c##F##_IIR_C0_D, &sVoiceII::c##F##_IIR_D0_D,          \
             &sVoiceII::c##F##_IIR_A1_D, &sVoiceII::c##F##_IIR_C1_D, &sVoiceII::c##F##_IIR_D1_D},         \
            &sVoiceII::c##F##_GAIN_II, &sVoiceII::c##F##_GAIN_D,                                          \
            {&sVoiceII::c##F##_OLD1,   &sVoiceII::c##F##_OLD2,                                            \
             &sVoiceII::c##F##_OLD3,   &sVoiceII::c##F##_OLD4,                                            \
             &sVoiceII::c##F##_SUBOUT, &sVoiceII::c##F##_RESOINP,                                         \
             &sVoiceII::c##F##_OUT,    &sVoiceII::z},                                                     \
            &CEngineMORV::hp, &CEngineMORV::lim                                                           \
    }
constexpr Filter kFilters[2] = {
    MORV_FILTER(FLT, hpfilter, filter1Limiter, cAC_Z4, kMuteFilter1, 1.0f),
    MORV_FILTER(FLT2, hpfilter2, filter2Limiter, cAC_Z5, kMuteFilter2, -1.0f),
};
#undef MORV_FILTER

// Where the ramps run four at a time, their slots lie side by side.
using morv::slotsInSteps;
#define MORV_FILTER_RAMPS(F)                                                                           \
    slotsInSteps({VI::c##F##_IIR_A0_I, VI::c##F##_IIR_C0_I, VI::c##F##_IIR_D0_I, VI::c##F##_IIR_A1_I,  \
                  VI::c##F##_IIR_C1_I, VI::c##F##_IIR_D1_I, VI::c##F##_GAIN_I},                        \
                 1) &&                                                                                 \
        slotsInSteps(                                                                                  \
            {VII::c##F##_IIR_A0_II, VII::c##F##_IIR_A0_D, VII::c##F##_IIR_C0_II, VII::c##F##_IIR_C0_D, \
             VII::c##F##_IIR_D0_II, VII::c##F##_IIR_D0_D, VII::c##F##_IIR_A1_II, VII::c##F##_IIR_A1_D, \
             VII::c##F##_IIR_C1_II, VII::c##F##_IIR_C1_D, VII::c##F##_IIR_D1_II, VII::c##F##_IIR_D1_D, \
             VII::c##F##_GAIN_II, VII::c##F##_GAIN_D},                                                 \
            1)
static_assert(MORV_FILTER_RAMPS(FLT) && MORV_FILTER_RAMPS(FLT2), "filter coefficient ramps side by side");
#undef MORV_FILTER_RAMPS
static_assert(kFilters[0].coeff[0] == &sVoiceI::cFLT_IIR_A0_I && kFilters[0].coeffII[0] == &sVoiceII::cFLT_IIR_A0_II &&
                  kFilters[1].coeff[0] == &sVoiceI::cFLT2_IIR_A0_I &&
                  kFilters[1].coeffII[0] == &sVoiceII::cFLT2_IIR_A0_II,
              "the filters' first coefficients");
static_assert(slotsInSteps({VI::cMIX1_LEVEL, VI::cMIX2_LEVEL, VI::cMIX3_LEVEL, VI::cMIX4_LEVEL}, 1) &&
                  slotsInSteps({VII::cMIX1_LEVEL_II, VII::cMIX1_LEVEL_D, VII::cMIX2_LEVEL_II,
                                VII::cMIX2_LEVEL_D, VII::cMIX3_LEVEL_II, VII::cMIX3_LEVEL_D,
                                VII::cMIX4_LEVEL_II, VII::cMIX4_LEVEL_D},
                               1),
              "mixer level ramps side by side");
static_assert(slotsInSteps({VII::cMEG1_OUT, VII::cMEG2_OUT, VII::cMEG3_OUT, VII::cMEG4_OUT}, 1) &&
                  slotsInSteps({VII::cMEG1_D, VII::cMEG2_D, VII::cMEG3_D, VII::cMEG4_D}, 1) &&
                  slotsInSteps({VII::cEG1_OUT, VII::cEG2_OUT, VII::cEG3_OUT, VII::cEG4_OUT}, 1) &&
                  slotsInSteps({VII::cEG1_D, VII::cEG2_D, VII::cEG3_D, VII::cEG4_D}, 1) &&
                  slotsInSteps({VII::cLFO1_OUT, VII::cLFO2_OUT, VII::cLFO3_OUT, VII::cLFO4_OUT}, 1) &&
                  slotsInSteps({VII::cLFO1_D, VII::cLFO2_D, VII::cLFO3_D, VII::cLFO4_D}, 1) &&
                  slotsInSteps({VI::cLFO1_I, VI::cLFO2_I, VI::cLFO3_I, VI::cLFO4_I}, 1) &&
                  slotsInSteps({VI::cADSR1_I, VI::cADSR2_I, VI::cADSR3_I, VI::cADSR4_I}, 2),
              "modulator output ramps side by side");
constexpr bool modulatorRampFields() {
    const float sVoiceI::*megValues[] = {&sVoiceI::cEG1_V_I, &sVoiceI::cEG2_V_I, &sVoiceI::cEG3_V_I,
                                         &sVoiceI::cEG4_V_I};
    for (int i = 0; i < 4; ++i) {
        if (kMeg[i].value != megValues[i]) return false;
    }
    return kMeg[0].audio == &sVoiceII::cMEG1_OUT && kMeg[3].audio == &sVoiceII::cMEG4_OUT &&
           kMeg[0].audioD == &sVoiceII::cMEG1_D && kAdsr[0].audio == &sVoiceII::cEG1_OUT &&
           kAdsr[3].audioD == &sVoiceII::cEG4_D && kAdsr[0].out == &sVoiceI::cADSR1_I &&
           kAdsr[3].out == &sVoiceI::cADSR4_I && kLfo[0].audio == &sVoiceII::cLFO1_OUT &&
           kLfo[3].audioD == &sVoiceII::cLFO4_D && kLfo[0].out == &sVoiceI::cLFO1_I && kLfo[3].out == &sVoiceI::cLFO4_I;
}
static_assert(modulatorRampFields(), "the modulator fields the four-lane ramps use");

int routeSlot(Route r, const Filter& f) {
    switch (r) {
        case Route::SubOut:
            return f.subOut;
        case Route::Driven:
            return VII::cWS3_OUT;
        case Route::Zero:
            break;
    }
    return VII::cZERO_OUT;
}

// The resonance target of a filter type at cutoff c1 and resonance r (0..1), and the output
// gain that goes with it. The ladder types and those without feedback take r itself.
struct Resonance {
    float target;
    float gain;
};
Resonance resonanceOf(int type, const Filter& f, float c1, float r, const sControlTables& t) {
    switch (type) {
        case 0:
            return {-0.756f * 1024.0f * r * tableAt(t.reson24, 1024, c1), 1.0f};
        case 1:
            return {f.highpassResonanceSign * 1024.0f * r, 1.0f};
        case 2:
            return {2048.0f * r, 1.0f};
        case 3:
        case 5:
            return {1024.0f * r, 1.0f - 0.7f * r};
        case 4: {
            const float g = -r * tableAt(t.reson12, 1024, c1);
            return {g * 1024.0f, 1.0f - g};
        }
        default:
            return {r, 1.0f};
    }
}

// --------------------------------------------------------------- formant filter

struct FormantBand {
    float sVoiceI::*frequency;
    float sVoiceI::*reson;
    float sVoiceI::*level;
    float sVoiceI::*coeff[3];  // A, B, C
    float sVoiceII::*coeffII[3];
    float sVoiceII::*coeffD[3];
};
#define MORV_BAND(n)                                                                                    \
    FormantBand {                                                                                       \
        &sVoiceI::cFF##n##_FRQ, &sVoiceI::cFF##n##_RESON, &sVoiceI::cFF##n##_LEVEL,                     \
            {&sVoiceI::cFF##n##_IIR_A_I, &sVoiceI::cFF##n##_IIR_B_I, &sVoiceI::cFF##n##_IIR_C_I},       \
            {&sVoiceII::cFF##n##_IIR_A_II, &sVoiceII::cFF##n##_IIR_B_II, &sVoiceII::cFF##n##_IIR_C_II}, \
            {&sVoiceII::cFF##n##_IIR_A_D, &sVoiceII::cFF##n##_IIR_B_D, &sVoiceII::cFF##n##_IIR_C_D},    \
    }
constexpr FormantBand kBands[3] = {MORV_BAND(1), MORV_BAND(2), MORV_BAND(3)};
#undef MORV_BAND

// --------------------------------------------------------------- spectral multi-oscillator

// Partials by raster setting 1..8: which sound, and the pitch offsets of partials 2-6
// (-0.0625 is an octave down).
struct Raster {
    int32_t mask;
    float offset[5];
};
constexpr Raster kRasters[8] = {
    {63, {-0.0625f, 0.0f, -0.0625f, 0.0f, -0.0625f}},
    {63, {-0.0625f, -0.125f, 0.0f, -0.0625f, -0.125f}},
    {63, {-0.125f, -0.25f, -0.0625f, -0.09906015545129776f, -0.1451205015182495f}},
    {27, {-0.0625f, 0.0f, -0.0625f, 0.0f, 0.0f}},
    {11, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {9, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {9, {0.0f, 0.0f, -0.0625f, 0.0f, 0.0f}},
    {1, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
};
constexpr Raster kAllPartials = {63, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}};
// Each partial's detune: its share of the detune setting.
constexpr float kPartialDetune[6] = {0.51f, -0.51f, 0.0f, -1.01f, 0.71f, 0.3f};
constexpr int32_t sVoiceI::*kPartialIncrements[6] = {&sVoiceI::cOSC808_FRQ1_I, &sVoiceI::cOSC808_FRQ2_I,
                                                     &sVoiceI::cOSC808_FRQ3_I, &sVoiceI::cOSC808_FRQ4_I,
                                                     &sVoiceI::cOSC808_FRQ5_I, &sVoiceI::cOSC808_FRQ6_I};
constexpr int kSpectralLevels = 64;

// --------------------------------------------------------------- waveguide

struct String {
    float detune;  // share of the detune setting
    int32_t sVoiceII::*length;
    float sVoiceII::*allpass;
};
constexpr String kStrings[3] = {
    {0.51f, &sVoiceII::cWG_FRQ_II, &sVoiceII::cWG_FRQ_D},
    {-0.51f, &sVoiceII::cWG2_FRQ_II, &sVoiceII::cWG2_FRQ_D},
    {0.0f, &sVoiceII::cWG3_FRQ_II, &sVoiceII::cWG3_FRQ_D},
};

// Mixer levels: the voice's level and its ramp.
struct Ramp {
    float sVoiceI::*target;
    float sVoiceII::*ii;
    float sVoiceII::*d;
};
constexpr Ramp kMixerLevels[5] = {
    {&sVoiceI::cMIX1_LEVEL, &sVoiceII::cMIX1_LEVEL_II, &sVoiceII::cMIX1_LEVEL_D},
    {&sVoiceI::cMIX2_LEVEL, &sVoiceII::cMIX2_LEVEL_II, &sVoiceII::cMIX2_LEVEL_D},
    {&sVoiceI::cMIX3_LEVEL, &sVoiceII::cMIX3_LEVEL_II, &sVoiceII::cMIX3_LEVEL_D},
    {&sVoiceI::cMIX4_LEVEL, &sVoiceII::cMIX4_LEVEL_II, &sVoiceII::cMIX4_LEVEL_D},
    {&sVoiceI::cMIX5_LEVEL, &sVoiceII::cMIX5_LEVEL_II, &sVoiceII::cMIX5_LEVEL_D},
};

// The amplifier's muting clears these states along with the filters'.
constexpr float sVoiceII::*kAmpClears[] = {
    &sVoiceII::cFLT_OUT,     &sVoiceII::cFLT2_OUT,     &sVoiceII::cAC_Z1,      &sVoiceII::cAC_Z2,
    &sVoiceII::cAC_Z3,       &sVoiceII::cAC_Z4,        &sVoiceII::cFLT_OLD1,   &sVoiceII::cFLT_OLD2,
    &sVoiceII::cFLT_OLD3,    &sVoiceII::cFLT_OLD4,     &sVoiceII::cFLT_SUBOUT, &sVoiceII::cFLT_RESOINP,
    &sVoiceII::cFLT2_OLD1,   &sVoiceII::cFLT2_OLD2,    &sVoiceII::cFLT2_OLD3,  &sVoiceII::cFLT2_OLD4,
    &sVoiceII::cFLT2_SUBOUT, &sVoiceII::cFLT2_RESOINP,
};

// The six square counters of the drum oscillator: their periods and high times.
constexpr float sVoiceII::*kTR808Periods[] = {&sVoiceII::cTR808_1F, &sVoiceII::cTR808_2F,
                                              &sVoiceII::cTR808_3F, &sVoiceII::cTR808_4F,
                                              &sVoiceII::cTR808_5F, &sVoiceII::cTR808_6F};
constexpr float sVoiceII::*kTR808Highs[] = {&sVoiceII::cTR808_1H, &sVoiceII::cTR808_2H, &sVoiceII::cTR808_3H,
                                            &sVoiceII::cTR808_4H, &sVoiceII::cTR808_5H, &sVoiceII::cTR808_6H};

static_assert(slotsInSteps({VII::cTR808_1F, VII::cTR808_2F, VII::cTR808_3F, VII::cTR808_4F, VII::cTR808_5F,
                            VII::cTR808_6F},
                           1) &&
                  slotsInSteps({VII::cTR808_1H, VII::cTR808_2H, VII::cTR808_3H, VII::cTR808_4H,
                                VII::cTR808_5H, VII::cTR808_6H},
                               1) &&
                  kTR808Periods[0] == &sVoiceII::cTR808_1F && kTR808Highs[0] == &sVoiceII::cTR808_1H,
              "the square counters' periods and highs side by side");

int sampleDivide(const sPart& part) {
    return std::clamp(part.cSMPL_DIVIDE, 0, kLastSampleDivide);
}

// The coefficient tables of the filters and the formant bands, each asked of TLParameter at
// its first use in a pass rather than at every voice's (a rebuild is picked up by the next pass).
class PassTables {
  public:
    const sSegment* operator()(T which) {
        const sSegment*& t = m_taken[static_cast<int>(which)];
        if (!t) t = sControlTables::table(which);
        return t;
    }

  private:
    const sSegment* m_taken[CTLParameter::kTableCount] = {};
};

// A two-stage filter type's coefficient tables (A0, C0, D0, A1, C1, D1) as taken in a pass.
struct StagePlan {
    const sSegment* tables[6];
};

// The formant filter type's three tables as taken in a pass: for the resonant bands those of
// the bandwidth and the two of the cutoff, else that of the cutoff and the two of the bandwidth.
struct FormantPlan {
    const sSegment* tables[3];
};

// What _Modulation4CPP reads of a part for every voice of it, worked out once per pass.
struct PartRamps {
    int32_t muted;
    int shift;         // of the integer ramps
    float k;           // of the float ramps
    float volumeJump;  // a larger step of the volume jumps: half the part's volume
    // The wave rows of table oscillators 1-3 as published when the pass began; null where
    // waveTable gives null (a row outside the table or not built yet).
    const float* rows[3];
};

PartRamps partRamps(const sPart* parts, int t, const CTLWaves& waves) {
    const sPart& part = parts[t];
    PartRamps r{activeMask(parts, t), 5 - sampleDivide(part), part.cSMPL_MOD_D, 0.5f * part.cAMP_VOL, {}};
    forIndex<3>([&](auto o) {
        int row = part.*kOscTables[o].row;
        if (row == kCustomRow) row += o;
        r.rows[o] = waves.rowTables(row);
    });
    return r;
}

}  // namespace

// ================================================================ pitches and coefficients

void CEngineMORV::_Modulation3CPP() {
    _Modulation3CPP(_voiceWalk());
}

void CEngineMORV::_Modulation3CPP(const morv::VoiceWalk& walk) {
    if (m_wideVectors) {
        _Modulation3Wide(walk);
    } else {
        _Modulation3Body(walk);
    }
}

// The pass built for AVX2 (see CEngineMORV.h).
[[gnu::flatten, gnu::target("avx2")]] void CEngineMORV::_Modulation3Wide(const morv::VoiceWalk& walk) {
    _Modulation3Body(walk);
}

template <bool kEveryVoice>
inline void CEngineMORV::_Modulation3Walk(int begin, int end) {
    const sControlTables tables = sControlTables::take();
    PassTables coefficientTable;
    // The filters' drift in pitch units for each column of the vintage model: it depends on
    // the part alone, so it is worked out when a voice of the part first needs it.
    float filterDrift[kParts][CVCM::kColumns];
    bool driftKnown[kParts] = {};
    int32_t partMuted[kParts];
    for (int t = 0; t < kParts; ++t) partMuted[t] = activeMask(p, t);
    // Each part's two-stage filters and formant filter, set up by the part's first voice that
    // runs them.
    StagePlan stagePlans[kParts][std::size(kFilters)];
    FormantPlan formantPlans[kParts];
    bool stagePlanned[kParts][std::size(kFilters)] = {};
    bool formantPlanned[kParts] = {};
    for (int n = begin; n < end; ++n) {
        if (!kEveryVoice && !morv::tickProcesses(iVSVoiceMuteCounter[n], n, m_iLastVoice)) continue;
        sVoiceI& v = vi[n];
        sVoiceII& w = vii[n];
        const int t = v.cTIMBRE & 3;
        sPart& part = p[t];
        if (!driftKnown[t]) {
            for (int column = 0; column < CVCM::kColumns; ++column)
                filterDrift[t][column] =
                    static_cast<float>(vcm[t].vintage * vcm[t].model.detune_filter1[column] * kCent);
            driftKnown[t] = true;
        }
        const int32_t muted = partMuted[t];
        const float master = v.cMASTER_FRQ_I;
        // The voice's column of the drift, read once for both filters.
        const float drift = filterDrift[t][n & (CVCM::kColumns - 1)];

        // Pitches. Oscillator 1's increment is kept even when it is muted: the sub-harmonic
        // oscillator and the sync of the others count on it.
        // The loops over the oscillators, filters and formant bands are unrolled
        // (forEachEntry), so that their fields are fixed offsets in the records.
        // Oscillators 1-3 and the note take their increments from one table as four lanes; a
        // muted oscillator's lane is looked up too but not kept.
        alignas(16) int32_t incs[4];
        {
            const float note = master + static_cast<float>(v.cKB_NOTE_I) * kNoteToPitch;
            const float first = !(muted & kOscs[0].mute) ? master + v.*kOscs[0].pitch : master;
            _mm_store_si128(reinterpret_cast<__m128i*>(incs),
                            morv::incrementLanes(tables.incr, _mm_setr_ps(first, master + v.*kOscs[1].pitch,
                                                                          master + v.*kOscs[2].pitch, note)));
            v.*kOscs[0].increment = incs[0];
            w.cMASTER_FRQ_II = incs[3];
        }
        forEachEntry<kOscs>([&](auto k) {
            constexpr const Osc& o = kOscs[k];
            if constexpr (k > 0) {
                if (muted & o.mute) return;
                if constexpr (k < kWavetableOscs)
                    v.*o.increment = incs[k];
                else
                    v.*o.increment = incrementOf(tables.incr, master + v.*o.pitch);
                if constexpr (o.scalePulse) v.*o.pulse = v.*o.pulse * kPhaseUnit + kPhaseUnit;
                v.*o.fm *= kPhaseUnit;
            }
        });

        if (!(muted & kMuteTR808) && v.cOSC1_FRQD_I > 0) {
            // Six square counters at 1..6 times half the cycle of oscillator 1.
            const float period = kPhaseUnit / static_cast<float>(v.cOSC1_FRQD_I);
            const float high = period * 0.5f * (v.cOSC1_PM + 1.0f);
            // Counters 1-4 and 3-6 as four lanes each (the periods and the highs side by side).
            const __m128 first = _mm_setr_ps(1.0f, 2.0f, 3.0f, 4.0f);
            const __m128 last = _mm_setr_ps(3.0f, 4.0f, 5.0f, 6.0f);
            float* const periods = &(w.*kTR808Periods[0]);
            float* const highs = &(w.*kTR808Highs[0]);
            _mm_storeu_ps(periods, _mm_mul_ps(_mm_set1_ps(period), first));
            _mm_storeu_ps(periods + 2, _mm_mul_ps(_mm_set1_ps(period), last));
            _mm_storeu_ps(highs, _mm_mul_ps(_mm_set1_ps(high), first));
            _mm_storeu_ps(highs + 2, _mm_mul_ps(_mm_set1_ps(high), last));
            w.cTR808_OFFSET = v.cOSC1_PM;
        }
        v.cOSC1_PM_I = morv::fastTruncToInt(v.cOSC1_PM * kPhaseUnit + kPhaseUnit);

        forEachEntry<kFilters>([&](auto i) {
            constexpr const Filter& f = kFilters[i];
            if (muted & f.mute) return;
            const int type = part.*f.type;
            v.*f.gain = 1.0f;
            float c = finiteOr(v.*f.cutoff, 0.0f);
            if (type < kLadder24) {
                // A falling cutoff slides; a rising one is taken at once.
                if (c < v.*f.slew && v.*f.change == 0) c = v.*f.slew + (c - v.*f.slew) * kCutoffSlew;
                v.*f.slew = c;
                v.*f.cutoff = c;
            }
            c += drift;
            const float c1 = std::min(c, kHighestCutoff);
            v.*f.cutoff = c1;
            const float c2 =
                type < kLadder24 ? std::min(c1 + finiteOr(v.*f.shift, 0.0f), kHighestCutoff) : c1;
            const float r = std::clamp(finiteOr(v.*f.reson, 0.0f), 0.0f, 1.0f);
            v.*f.reson = r;

            const float k = part.cSMPL_MOD_D;
            if (type >= 0 && type < kLadder24) {
                const TwoStage& s = kTwoStage[type];
                StagePlan& plan = stagePlans[t][i];
                if (!stagePlanned[t][i]) {
                    // The type is the part's: its routing and tables serve all its voices.
                    plan =
                        StagePlan{{coefficientTable(s.a0), coefficientTable(s.c0), coefficientTable(s.d0),
                                   coefficientTable(s.a1), coefficientTable(s.c1), coefficientTable(s.d1)}};
                    stagePlanned[t][i] = true;
                    part.*f.b0 = s.b0;
                    part.*f.b1 = s.b1;
                    part.*f.input2 = routeSlot(s.input2, f);
                    part.*f.inputSum = routeSlot(s.sum, f);
                }
                const float x1 = s.firstShifted ? c2 : c1;
                v.*f.coeff[0] = tableAt(plan.tables[0], 4096, x1);
                v.*f.coeff[1] = tableAt(plan.tables[1], 4096, x1);
                v.*f.coeff[2] = tableAt(plan.tables[2], 4096, x1);
                const float x2 = s.secondShifted ? c2 : c1;
                v.*f.coeff[3] = s.second ? tableAt(plan.tables[3], 4096, x2) : 0.0f;
                v.*f.coeff[4] = s.second ? tableAt(plan.tables[4], 4096, x2) : 0.0f;
                v.*f.coeff[5] = s.second ? tableAt(plan.tables[5], 4096, x2) : 0.0f;
                const Resonance res = resonanceOf(type, f, c1, r, tables);
                v.*f.gain = res.gain;
                rampFloat(w.*f.resonII, w.*f.resonD, res.target, k);
            } else if (type == kLadder24 || type == kLadder18) {
                rampFinite(w.*f.resonII, w.*f.resonD, r, k);  // r is held to 0..1
                rampFloat(w.*f.cutoffII, w.*f.cutoffD, c1, k);
            } else if (type == kFirstOrderHighpass) {
                // A whole-Hertz corner, kept below Nyquist so that 1 + sin w never vanishes.
                const double rate = std::trunc(static_cast<double>(SAMPLERATE));
                const double hz = std::min(std::trunc(20.0 * std::exp2(10.0 * c1)), 0.49 * rate);
                const double omega = 2.0 * std::numbers::pi * hz / rate;
                const double kk = std::cos(omega) / (1.0 + std::sin(omega));
                float* coeffs = (this->*f.highpass)[n].m_coeffs;
                coeffs[0] = static_cast<float>((1.0 + kk) / 2.0);
                coeffs[1] = static_cast<float>(-(1.0 + kk) / 2.0);
                coeffs[2] = 0.0f;
                coeffs[3] = static_cast<float>(-kk);
                coeffs[4] = 0.0f;
            }
        });

        if (!(muted & kMuteFormant)) {
            FormantPlan& plan = formantPlans[t];
            if (!formantPlanned[t]) {
                // The type is the part's: its tables serve all its voices.
                constexpr T kResonant[] = {T::FFBandwidthToBX, T::FFCutoffToFX, T::FFCutoffToAX};
                constexpr T kOther[] = {T::FFBSCutoffToD, T::FFBSBandwidthToA0, T::FFBSBandwidthToB2};
                for (int k = 0; k < 3; ++k)
                    plan.tables[k] = coefficientTable(part.cFF_TYP == 0 ? kResonant[k] : kOther[k]);
                formantPlanned[t] = true;
            }
            forEachEntry<kBands>([&](auto i) {
                constexpr const FormantBand& b = kBands[i];
                const float f = v.*b.frequency;
                const float bw = f - v.*b.reson;
                float a, bb, c;
                if (part.cFF_TYP == 0) {
                    const float radius = tableAt(plan.tables[0], 4096, bw);
                    bb = 2.0f * tableAt(plan.tables[1], 4096, f) * radius;
                    c = radius * radius;
                    a = (c + 1.0f - bb) * tableAt(plan.tables[2], 4096, f) * v.*b.level;
                } else {
                    c = tableAt(plan.tables[0], 4096, f);
                    a = tableAt(plan.tables[1], 4096, bw);
                    bb = tableAt(plan.tables[2], 4096, bw);
                }
                const float values[3] = {a, bb, c};
                forIndex<3>([&](auto k) {
                    v.*b.coeff[k] = values[k];
                    rampFloat(w.*b.coeffII[k], w.*b.coeffD[k], values[k], part.cSMPL_MOD_D);
                });
            });
            rampFloat(w.cFF_DEPTH_II, w.cFF_DEPTH_D, v.cFF_DEPTH, part.cSMPL_MOD_D);
        }
    }
}

inline void CEngineMORV::_Modulation3Body(const morv::VoiceWalk& walk) {
    if (walk.everyVoice) {
        _Modulation3Walk<true>(walk.begin, walk.end);
    } else {
        _Modulation3Walk<false>(walk.begin, walk.end);
    }
}

// ================================================================ ramps

void CEngineMORV::_Modulation4CPP() {
    _Modulation4CPP(_voiceWalk());
}

void CEngineMORV::_Modulation4CPP(const morv::VoiceWalk& walk) {
    if (m_wideVectors) {
        _Modulation4Wide(walk);
    } else {
        _Modulation4Body(walk);
    }
}

// The pass built for AVX2 (see CEngineMORV.h).
[[gnu::flatten, gnu::target("avx2")]] void CEngineMORV::_Modulation4Wide(const morv::VoiceWalk& walk) {
    _Modulation4Body(walk);
}

template <bool kEveryVoice>
inline void CEngineMORV::_Modulation4Walk(int begin, int end) {
    const sControlTables tables = sControlTables::take();
    PartRamps parts[kParts];
    for (int t = 0; t < kParts; ++t) parts[t] = partRamps(p, t, partTables[t].TLWaves);
    for (int n = begin; n < end; ++n) {
        if (!kEveryVoice && !morv::tickProcesses(iVSVoiceMuteCounter[n], n, m_iLastVoice)) continue;
        sVoiceI& v = vi[n];
        sVoiceII& w = vii[n];
        const int t = v.cTIMBRE & 3;
        const sPart& part = p[t];
        const CTLWaves& waves = partTables[t].TLWaves;
        const int32_t muted = parts[t].muted;
        const int shift = parts[t].shift;
        const float k = parts[t].k;
        const bool first = v.cFIRST_I != 0;

        // Oscillators: a voice's first block starts them at their pitch, without a glide.
        // The loops over the oscillators, filters and modulators are unrolled
        // (forEachEntry), so that their fields are fixed offsets in the records.
        forEachEntry<kOscs>([&](auto o) {
            constexpr Osc osc = kOscs[o];
            if (o > 0 && (muted & osc.mute)) return;
            const int32_t inc = v.*osc.increment;
            if (first) w.*osc.incII = inc;
            rampIncrement(w.*osc.incII, w.*osc.incD, inc, shift);
            if constexpr (o < kWavetableOscs) {
                w.*kOscTables[o].table = waves.level(parts[t].rows[o], (inc >> 16) & 255);
            }
            if constexpr (o == 0) {
                rampOffset(w.*osc.pmII, w.*osc.pmD, pulseOffset(v.cOSC1_PM_I), shift);
            } else {
                rampOffset(w.*osc.pmII, w.*osc.pmD, pulseOffset(v.*osc.pulse), shift);
                rampFinite(w.*osc.fmII, w.*osc.fmD, fmTarget(v.*osc.fm), k);
            }
        });
        if (!(muted & kMuteWTOSC1)) rampFloat(w.cWT1_POS_II, w.cWT1_POS_D, v.cWT1_POS, k);
        if (!(muted & kMuteWTOSC2)) rampFloat(w.cWT2_POS_II, w.cWT2_POS_D, v.cWT2_POS, k);

        if (!(muted & kMuteMultiOsc)) {
            rampFloat(w.cOSC808_MORPH_II, w.cOSC808_MORPH_D, v.cOSC808_MORPH, k);
            v.cOSC808_PM = std::clamp(finiteOr(v.cOSC808_PM, 0.0f), 0.0f, 1.0f);
            v.cOSC808_PM2 = std::clamp(finiteOr(v.cOSC808_PM2, 0.0f), 0.0f, 1.0f);
            if (part.cOSC808_PMSYNC != 0) v.cOSC808_PM2 = v.cOSC808_PM;
            const float f = v.cMASTER_FRQ_I + v.cOSC808_FRQ_I;
            v.cOSC808_FRQ_I = f;
            const float d = v.cOSC808_DETUNE;
            const int raster = part.cOSC808_FRASTER;
            const Raster& r = raster >= 1 && raster <= 8 ? kRasters[raster - 1] : kAllPartials;
            w.cOSC808_OSCMUTE = r.mask;
            float pitches[6];
            forIndex<6>([&](auto i) {
                float offset = 0.0f;
                if constexpr (i > 0) offset = r.offset[i - 1];
                pitches[i] = f + kPartialDetune[i] * d + offset;
                const int32_t inc = morv::fastTruncToInt(tableAt(tables.incrAfx, 4096, pitches[i]));
                v.*kPartialIncrements[i] = inc;
                if (first) w.cOSC808_FRQ_II[i] = inc;
                rampIncrement(w.cOSC808_FRQ_II[i], w.cOSC808_FRQ_D[i], inc, shift);
            });
            for (int i = 0; i < 6; ++i) {
                if (r.mask & (1 << i))
                    _OSC808_OneOsc(t, &w, i, pitches[i], (i & 1) ? v.cOSC808_PM2 : v.cOSC808_PM);
            }
        }

        rampOrJumpPairs4(slotOf(w, VII::cMIX1_LEVEL_II), slotOf(v, VI::cMIX1_LEVEL), k, kMixerJump);
        rampOrJump(w.cMIX5_LEVEL_II, w.cMIX5_LEVEL_D, v.cMIX5_LEVEL, k, kMixerJump);
        rampFloat(w.cWS_LEVEL_II, w.cWS_LEVEL_D, v.cWS_LEVEL, k);

        if (!(muted & kMuteWaveguide)) {
            const float s = static_cast<float>(sampleDivide(part)) / 24.0f;
            rampFloat(w.cWG_LEVEL_II, w.cWG_LEVEL_D, v.cWG_LEVEL, k);
            v.cWG_CUTOFF = 1.0f - tableAt(tables.damping, 128, v.cWG_CUTOFF + s) + 1e-12f;
            rampFloat(w.cWG_CUTOFF_II, w.cWG_CUTOFF_D, v.cWG_CUTOFF, k);
            for (const String& str : kStrings) {
                const float pitch = v.cWG_FRQ_I + str.detune * v.cWG_DETUNE;
                const float length = tableAt(tables.delay, 4096, pitch + v.cMASTER_FRQ_I) - v.cWG_CUTOFF;
                const float whole = std::trunc(length);
                const float phi = length + 0.5f - whole;
                w.*str.length = morv::fastTruncToInt(whole);
                w.*str.allpass = (1.0f - phi) / (1.0f + phi);
            }
            w.cWG_DRUM_II = static_cast<float>(morv::fastTruncToInt(v.cWG_DRUM_I * 8388608.0f));
            const float fb = finiteOr(v.cWG_FEEDBACK, 0.0f);
            const float y = tableAt(tables.damping, 128, fb >= 0.0f ? fb + s : s - fb);
            const float magnitude = y > 1.0f ? 1.0f : y;
            v.cWG_FEEDBACK = fb >= 0.0f ? magnitude : -magnitude;
            rampFloat(w.cWG_FEEDBACK_II, w.cWG_FEEDBACK_D, v.cWG_FEEDBACK, k);
        }

        // The formant filter jumps (while it runs) when its type or a new note asked for it.
        if (!(muted & kMuteFormant) && v.cFF_CHANGE_I == 1) {
            for (const FormantBand& b : kBands) {
                for (int c = 0; c < 3; ++c) jumpFloat(w.*b.coeffII[c], w.*b.coeffD[c], v.*b.coeff[c]);
            }
            jumpFloat(w.cFF_DEPTH_II, w.cFF_DEPTH_D, v.cFF_DEPTH);
            v.cFF_CHANGE_I = 0;
        }

        forEachEntry<kFilters>([&](auto i) {
            constexpr const Filter& f = kFilters[i];
            if (muted & f.mute) return;
            rampFloat(w.*f.driveII, w.*f.driveD, 1024.0f * v.*f.drive, k);
            rampFloat(w.*f.shiftII, w.*f.shiftD, v.*f.shift, k);
            if (v.*f.change == 1 || v.cFIRST_I == 1) {
                // A new note or filter type starts from rest at its settings.
                v.*f.change = 0;
                for (int c = 0; c < 6; ++c) jumpFloat(w.*f.coeffII[c], w.*f.coeffD[c], v.*f.coeff[c]);
                jumpFloat(w.*f.gainII, w.*f.gainD, v.*f.gain);
                jumpFloat(w.*f.driveII, w.*f.driveD, 1024.0f * v.*f.drive);
                jumpFloat(w.*f.cutoffII, w.*f.cutoffD, v.*f.cutoff);
                jumpFloat(w.*f.resonII, w.*f.resonD,
                          resonanceOf(part.*f.type, f, v.*f.cutoff, v.*f.reson, tables).target);
                for (float sVoiceII::*s : f.state) w.*s = 0.0f;
                (this->*f.limiter)[n].reset();
            } else if (const int type = part.*f.type;
                       type != kLadder24 && type != kLadder18 && type != kFirstOrderHighpass) {
                // The six coefficients and the gain, as lanes 0-3 and 3-6 (lane 3 twice). The
                // ladders and the first-order high-pass never step them (a ladder reads the gain
                // as the last jump left it), and a change of type jumps them before a two-stage
                // type reads them.
                float* const pairs = &(w.*f.coeffII[0]);
                const float* const targets = &(v.*f.coeff[0]);
                rampFloatPairs7(pairs, targets, k);
            }
        });

        if (w.cMUTE_II >= 1) {
            w.cMUTE_II -= 1;
            v.cAMP_VOL = kMutedVolume;
            if (w.cMUTE_II != 0) {
                for (float sVoiceII::*s : kAmpClears) w.*s = 0.0f;
            }
        }
        float pan = v.cAMP_PAN_SMOOTHED + kPanSmoothing * (v.cAMP_PAN - v.cAMP_PAN_SMOOTHED);
        if (!std::isfinite(pan)) [[unlikely]]
            pan = 0.5f;
        v.cAMP_PAN_SMOOTHED = pan;
        // A finite pan gives finite, non-negative roots.
        rampFinite(w.cAMP_PAN_L_II, w.cAMP_PAN_L_D, rootOf(std::fabs(pan)), k);
        rampFinite(w.cAMP_PAN_R_II, w.cAMP_PAN_R_D, rootOf(std::fabs(1.0f - pan)), k);
        rampFloat(w.cAMP_OVERDRIVE_II, w.cAMP_OVERDRIVE_D, 2048.0f * v.cAMP_OVERDRIVE, k);
        rampFloat(w.cCROSSFADE_II, w.cCROSSFADE_D, v.cCROSSFADE, k);
        rampOrJump(w.cAMP_VOL_II, w.cAMP_VOL_D, v.cAMP_VOL, k, parts[t].volumeJump);
        w.cZERO_OUT = 0.0f;

        const __m128 megValues = _mm_setr_ps(v.cEG1_V_I, v.cEG2_V_I, v.cEG3_V_I, v.cEG4_V_I);
        rampFloat4(slotOf(w, VII::cMEG1_OUT), slotOf(w, VII::cMEG1_D), megValues, k);
        // The envelope outputs alternate with their values relative to sustain.
        const __m128 adsrLow = _mm_loadu_ps(slotOf(v, VI::cADSR1_I));
        const __m128 adsrHigh = _mm_loadu_ps(slotOf(v, VI::cADSR3_I));
        const __m128 adsrOuts = _mm_shuffle_ps(adsrLow, adsrHigh, _MM_SHUFFLE(2, 0, 2, 0));
        rampOrJump4(slotOf(w, VII::cEG1_OUT), slotOf(w, VII::cEG1_D), adsrOuts, k, kEnvelopeJump);
        rampFloat4(slotOf(w, VII::cLFO1_OUT), slotOf(w, VII::cLFO1_D), _mm_loadu_ps(slotOf(v, VI::cLFO1_I)), k);
    }
}

inline void CEngineMORV::_Modulation4Body(const morv::VoiceWalk& walk) {
    if (walk.everyVoice) {
        _Modulation4Walk<true>(walk.begin, walk.end);
    } else {
        _Modulation4Walk<false>(walk.begin, walk.end);
    }
}

// ================================================================ spectral crossfade

void CEngineMORV::_OSC808_OneOsc(int part, sVoiceII* record, int i, float pitch, float pm) {
    if (part < 0 || part >= kParts || !record || i < 0 || i >= 6) return;
    sVoiceII& w = *record;
    const CTLWaves& waves = partTables[part].TLWaves;

    // The spectral level (0..63) of the partial's pitch and the fraction towards the next.
    const double position = ((static_cast<double>(pitch) - 1.0) * pm + 1.0 - 0.4375) * 16777216.0;
    const int32_t x =
        std::isfinite(position) ? static_cast<int32_t>(std::clamp(position, 0.0, 8380416.0)) : 0;
    const int32_t level = x >> 17;
    const float fraction = static_cast<float>((x >> 5) & 4095) / 4096.0f;

    int32_t& under = w.cOSC808_TU[i];
    int32_t& over = w.cOSC808_TO[i];
    int32_t& flag = w.cOSC808_FLAG[i];
    float& blend = w.cOSC808_PM_II[i];
    if (under == 0 && over == 0) {
        under = level;
        over = level + 1;
    }
    w.cOSC808_PM_DD[i] = -w.cOSC808_PM_DD[i];

    // Every other tick a crossfade of two ticks is planned: the blend accelerates through this
    // tick and decelerates through the next, moving by `change` in all.
    if ((iModTicks & 1) == 0) {
        float change = 0.0f;
        if (under < level) {
            if (flag == -1) {
                over = level;
                blend = 0.0f;
                flag = 1;
                change = 1.0f;
            } else if (flag == 1) {
                if (over < level) {
                    under = over;
                    over = level;
                    blend = 0.0f;
                    change = 1.0f;
                } else {
                    under = over;
                    over = over + 1;
                    blend = 0.0f;
                    flag = 0;
                    change = fraction;
                }
            } else {
                change = 1.0f - blend;
                flag = 1;
            }
        } else if (under == level) {
            if (over == level + 1) {
                change = fraction - blend;
                flag = 0;
            } else if (flag == -1) {
                over = level + 2;
                blend = 0.0f;
                change = 0.0f;
            } else if (flag == 1) {
                under = level + 2;
                blend = 1.0f;
                change = -1.0f;
                flag = -1;
            } else {
                change = -blend;
                flag = -1;
            }
        } else {
            if (flag == -1) {
                if (level + 1 < under) {
                    over = under;
                    under = level + 1;
                    blend = 1.0f;
                    change = -1.0f;
                } else {
                    under = level;
                    over = level + 1;
                    blend = 1.0f;
                    change = fraction - 1.0f;
                    flag = 0;
                }
            } else if (flag == 1) {
                under = level + 1;
                blend = 1.0f;
                change = -1.0f;
                flag = -1;
            } else {
                change = -blend;
                flag = -1;
            }
        }
        const float h = p[part].cSMPL_MOD_D * 0.5f;
        w.cOSC808_PM_DD[i] = 4.0f * h * (h * change);
        w.cOSC808_PM_D[i] = 0.0f;
    }

    under = std::clamp(under, 0, kSpectralLevels - 1);
    over = std::clamp(over, 0, kSpectralLevels - 1);
    w.cOSC808_WATU[i] = waves.afsTableA(under);
    w.cOSC808_WBTU[i] = waves.afsTableB(under);
    w.cOSC808_WATO[i] = waves.afsTableA(over);
    w.cOSC808_WBTO[i] = waves.afsTableB(over);
    // The sample step tests this mask once instead of four pointers per partial and sample.
    const int32_t bit = 1 << i;
    const bool tabled = w.cOSC808_WATU[i] && w.cOSC808_WBTU[i] && w.cOSC808_WATO[i] && w.cOSC808_WBTO[i];
    w.cOSC808_TABLED = tabled ? (w.cOSC808_TABLED | bit) : (w.cOSC808_TABLED & ~bit);
}

// ================================================================ terrain filter, random LFOs

namespace {

// The terrain snaps its frequencies to the note's harmonics; a note without a frequency
// (increment 0) leaves them unsnapped. Out of line: the registers it needs would otherwise be
// saved and restored for every voice, terrain or not.
[[gnu::noinline]] void setTerrain(CTerrainFilter& terrain, const sVoiceI& v, const sVoiceII& w,
                                  const sPart& part) {
    const float raster = SAMPLERATE * static_cast<float>(w.cMASTER_FRQ_II) * (1.0f / 33554432.0f);
    const float cut = std::clamp(finiteOr(v.cTERRAIN_CUT_I, 0.0f), -2.0f, 2.0f);
    const float res = std::clamp(finiteOr(v.cTERRAIN_RESON_I, 0.0f), -2.0f, 2.0f);
    terrain.setFilter(raster, 1.0f / SAMPLERATE, part.cTERRAIN_FLT1, part.cTERRAIN_FLT2,
                      20.0f * std::exp2(9.5f * cut) / 2000.0f, 1.0f - std::exp2(-12.0f * res),
                      finiteOr(v.cTERRAIN_MORPH_I, 0.0f));
}

}  // namespace

bool CEngineMORV::_preparesTerrain(int t) const {
    return pTerrain && !(activeMask(p, t) & kMuteTerrain);
}

void CEngineMORV::_setTerrain(int n) {
    setTerrain(pTerrain[n], vi[n], vii[n], p[vi[n].cTIMBRE & 3]);
}
