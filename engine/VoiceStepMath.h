#pragma once
// Sample-level pieces that the plain voice steps and the morph steps share: fixed-point phase
// arithmetic, segment-table reads, the table oscillators' inner loops and the shaper curve.
// Everything here runs on the render thread per sample: inline, no allocation.
//
// Phases are unsigned fixed point (a cycle is 2^25) and every sum is formed in unsigned
// arithmetic, so that a wrapping increment or offset is never an overflow. Tables are segment
// tables read against the absolute phase: value = phase * slope + intercept of the segment
// phase >> 16. The oscillator tables hold their waves with the sign inverted, so the table
// oscillators negate what they read.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/FloatToInt.h"

namespace morv::voice {

inline constexpr uint32_t kPhaseMask = 0x1FFFFFF;  // 25-bit oscillator phases

// A voice's mute counter after `samples` samples of which the last loud one is `lastLoud` (-1:
// none), as the amplifier counts sample by sample: a loud sample sets it to 0, a quiet one adds
// 1 while the key is up and the count is 100 or less.
inline int muteCountAfter(int counter, int lastLoud, int samples, bool gateOpen) {
    int quiet = samples;
    if (lastLoud >= 0) {
        counter = 0;
        quiet = samples - 1 - lastLoud;
    }
    if (gateOpen || counter > 100) return counter;
    return counter + quiet < 101 ? counter + quiet : 101;
}

// Integer ramps add with wrap-around, as the fixed-point phase arithmetic expects.
inline int32_t addWrap(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// A segment table at a phase already masked to its table (k = phase >> 16 stays inside it).
// The pair is addressed in pointer width: a 32-bit index 2k + 1 would have to be formed (and
// wrapped) apart from the address, an instruction or three per read.
inline float readTable(const float* table, uint32_t phase) {
    const float* pair = table + 2 * static_cast<size_t>(phase >> 16);
    return static_cast<float>(phase) * pair[0] + pair[1];
}

// The phase offset of a phase modulation by depth * input (truncated toward zero, held at the
// int limits), as it counts once added to a phase and masked to 25 bits. The bare conversion
// gives 0x80000000 for NaN and for everything beyond the int range; below the range that is
// the held value, and for NaN it is 0 under the mask, so only the top end needs holding: there
// 0x80000000 less one is the held 0x7FFFFFFF. The one comes from the comparison's flag, not from
// a branch: without the branch's two paths the oscillators' steps keep more in registers.
inline uint32_t fmOffset(float depth, float input) {
    const float x = depth * input;
    const uint32_t t = static_cast<uint32_t>(_mm_cvttss_si32(_mm_set_ss(x)));
    return t - static_cast<uint32_t>(x >= 2147483648.0f);
}

// How a step's increments are held: copied (for a step called out of line, which then finds
// them in registers) or by reference (for a step inlined into the voice loop: a copy would be
// read whether or not the mode that steps it is on and, two voices side by side, kept in a
// register or a spill slot).
template <bool ByReference, typename T>
using Increment = std::conditional_t<ByReference, const T&, T>;

// Oscillators 2 and 3: one table read (phase modulated by the FM input), minus a second read
// at the pulse offset in difference mode. `read(phase)` gives the wave at a masked phase.
template <bool ByReference>
struct TableOscOf {
    int32_t& frq;
    Increment<ByReference, int32_t> frqD;
    int32_t& pm;
    Increment<ByReference, int32_t> pmD;
    float& fma;
    Increment<ByReference, float> fmaD;
    int32_t& phase;
};
using TableOsc = TableOscOf<false>;
using TableOscInline = TableOscOf<true>;

// Osc: a TableOsc (what fields in braces make) or a TableOscInline.
template <typename Read, typename Osc = TableOsc>
float runTableOsc(Osc o, const Read& read, bool fm, float fmInput, bool difference) {
    o.frq = addWrap(o.frq, o.frqD);
    const uint32_t phase = (static_cast<uint32_t>(o.frq) + static_cast<uint32_t>(o.phase)) & kPhaseMask;
    o.phase = static_cast<int32_t>(phase);
    uint32_t r = phase;
    if (fm) {
        // Phase modulation: the read moves, the running phase does not. Offset from the masked
        // phase (the same under the mask as the sum before it), so that the sum need not be kept.
        r = (phase + fmOffset(o.fma, fmInput)) & kPhaseMask;
        o.fma += o.fmaD;
    }
    float y = read(r);
    if (difference) {
        y -= read((r + static_cast<uint32_t>(o.pm)) & kPhaseMask);
        o.pm = addWrap(o.pm, o.pmD);
    }
    return -y;
}

// Oscillator 1 in its normal mode: one phase; `onWrap(n, inc)` runs when the phase wraps
// (new phase n, increment inc) before the read, so that synced slaves restart this sample.
template <bool ByReference>
struct Osc1Of {
    int32_t& inc;
    Increment<ByReference, int32_t> incD;
    int32_t& phase;
    int32_t& pm;
    Increment<ByReference, int32_t> pmD;
};
using Osc1 = Osc1Of<false>;
using Osc1Inline = Osc1Of<true>;

template <typename Osc, typename Read, typename OnWrap>
float runOsc1(Osc o, const Read& read, bool difference, const OnWrap& onWrap) {
    o.inc = addWrap(o.inc, o.incD);
    const int32_t inc = o.inc;
    const uint32_t old = static_cast<uint32_t>(o.phase);
    const uint32_t s = old + static_cast<uint32_t>(inc);
    const uint32_t n = s & kPhaseMask;
    o.phase = static_cast<int32_t>(n);
    if (n < old) onWrap(n, inc);
    float y = read(n);
    if (difference) {
        // n is s under the mask, and a masked sum depends only on its terms under the mask.
        y -= read((n + static_cast<uint32_t>(o.pm)) & kPhaseMask);
        o.pm = addWrap(o.pm, o.pmD);
    }
    return -y;
}

// Oscillator 1 in six-fold mode: six copies detuned against each other. No slave syncs here
// (the copies wrap at six different moments); `onFirstWrap()` runs when copy 1 wraps, which
// marks the oscilloscope's frames.
template <typename Osc, typename Read, typename OnFirstWrap>
float runOsc1SixFold(Osc o, int32_t* const (&phase)[6], const int32_t (&detune)[6], const Read& read,
                     bool difference, const OnFirstWrap& onFirstWrap) {
    o.inc = addWrap(o.inc, o.incD);
    const int32_t inc = o.inc;
    const uint32_t pulse = static_cast<uint32_t>(o.pm);
    float y = 0.0f;
    for (int k = 0; k < 6; ++k) {
        const uint32_t old = static_cast<uint32_t>(*phase[k]);
        const uint32_t s = old + static_cast<uint32_t>(detune[k]) + static_cast<uint32_t>(inc);
        const uint32_t n = s & kPhaseMask;
        *phase[k] = static_cast<int32_t>(n);
        if (k == 0 && n < old) onFirstWrap();
        y += read(n);
        if (difference) y -= read((s + pulse) & kPhaseMask);
    }
    if (difference) o.pm = addWrap(o.pm, o.pmD);
    return -y;
}

// Two floats into the low lanes of a vector (the upper lanes are zero).
inline __m128 loadPair(const float* p) {
    double pair;
    std::memcpy(&pair, p, sizeof pair);
    return _mm_castpd_ps(_mm_set_sd(pair));
}

// The spectral multi-oscillator's partials: six phases (24-bit) reading four segment tables
// each (lower and upper level, wave A and wave B), the wave pair blended by the morph m and the
// levels by the partial's own ramped blend. Partials 1-3 sum into group A, 4-6 into group B.
inline constexpr uint32_t kPartialMask = 0xFFFFFF;
inline constexpr float kPartialGain[6] = {0.5f, 0.481f, 0.475f, 0.489f, 0.492f, 0.497f};

struct PartialSums {
    float a = 0.0f, b = 0.0f;
    bool firstWrapped = false;   // partial 1 restarted its cycle
    bool tablesMissing = false;  // a sounding partial lacked a table: the steps ended there
};

// One partial after another. In single-partial mode only the lowest sounding one plays, on
// both groups. A sounding partial without its tables ends the steps after its phase moved.
template <typename Record>
PartialSums stepPartials(Record& w, uint32_t sounding, float m, bool singlePartial) {
    PartialSums out;
    for (int i = 0; i < 6; ++i) {
        if (!(sounding & (1u << i))) continue;
        w.cOSC808_PM_D[i] += w.cOSC808_PM_DD[i];
        const float b = (w.cOSC808_PM_II[i] += w.cOSC808_PM_D[i]);
        w.cOSC808_FRQ_II[i] = addWrap(w.cOSC808_FRQ_II[i], w.cOSC808_FRQ_D[i]);
        const uint32_t old = static_cast<uint32_t>(w.cOSC808_PHASE[i]);
        const uint32_t ph = (old + static_cast<uint32_t>(w.cOSC808_FRQ_II[i])) & kPartialMask;
        w.cOSC808_PHASE[i] = static_cast<int32_t>(ph);
        if (i == 0 && ph < old) out.firstWrapped = true;

        const float* au = w.cOSC808_WATU[i];
        const float* bu = w.cOSC808_WBTU[i];
        const float* ao = w.cOSC808_WATO[i];
        const float* bo = w.cOSC808_WBTO[i];
        if (!au || !bu || !ao || !bo) {
            out.tablesMissing = true;
            break;
        }
        const float lower = (1.0f - m) * readTable(au, ph) + m * readTable(bu, ph);
        const float upper = (1.0f - m) * readTable(ao, ph) + m * readTable(bo, ph);
        const float x = kPartialGain[i] * ((1.0f - b) * lower + b * upper);
        if (singlePartial) {
            out.a = out.b = x;
            break;
        }
        (i <= 2 ? out.a : out.b) += x;
    }
    return out;
}

// What the caller of the lane steps knows of a voice's partials: nothing (each sounding
// partial's tables are tested), that every sounding partial has its tables (the voice's table
// mask covers the sounding mask), or that besides all six sound (no lane is masked).
enum class PartialsKnown { nothing, tabled, allTabled };

namespace partial_lanes {

// Lanes 0-3 of a group (partials 1-4, or 5-6 in lanes 0-1 with lanes 2-3 unused).
template <int N>
inline __m128 loadF(const float* p) {
    if constexpr (N == 4) return _mm_loadu_ps(p);
    return loadPair(p);
}
template <int N>
inline void storeF(float* p, __m128 x) {
    if constexpr (N == 4) {
        _mm_storeu_ps(p, x);
    } else {
        _mm_storel_pi(reinterpret_cast<__m64*>(p), x);
    }
}
template <int N>
inline __m128i loadI(const int32_t* p) {
    if constexpr (N == 4) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}
template <int N>
inline void storeI(int32_t* p, __m128i x) {
    if constexpr (N == 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x);
    } else {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), x);
    }
}
inline __m128 select(__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}
inline __m128i select(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}
// A group's stepped state, held until every table of it is known to be there.
struct Group {
    __m128 mask;  // all ones in the lanes of sounding partials
    __m128 pmD, b;
    __m128i frq, phase;
    __m128 x;  // the partials' outputs, +0 in the lanes that do not sound
};

// Steps the ramps and phases of partials first.. first+N-1 into registers.
template <int N, typename Record>
inline Group step(const Record& w, int first, uint32_t sounding) {
    Group g;
    const __m128i bits = _mm_setr_epi32(1 << first, 2 << first, 4 << first, 8 << first);
    const __m128i on = _mm_set1_epi32(static_cast<int32_t>(sounding));
    g.mask = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(on, bits), bits));
    const __m128 pmD = _mm_add_ps(loadF<N>(w.cOSC808_PM_D + first), loadF<N>(w.cOSC808_PM_DD + first));
    g.pmD = pmD;
    g.b = _mm_add_ps(loadF<N>(w.cOSC808_PM_II + first), pmD);
    g.frq = _mm_add_epi32(loadI<N>(w.cOSC808_FRQ_II + first), loadI<N>(w.cOSC808_FRQ_D + first));
    g.phase = _mm_and_si128(_mm_add_epi32(loadI<N>(w.cOSC808_PHASE + first), g.frq),
                            _mm_set1_epi32(static_cast<int32_t>(kPartialMask)));
    return g;
}

// Partial i's four (slope, intercept) pairs at phase segment k, as [sa sb ia ib] for the
// lower tables and the same for the upper ones (zero for a partial that does not sound);
// false when a table of a sounding partial is missing.
template <PartialsKnown K, typename Record>
inline bool pairs(const Record& w, int i, uint32_t sounding, size_t k, __m128& lower, __m128& upper) {
    if (K != PartialsKnown::allTabled && !(sounding & (1u << i))) {
        lower = upper = _mm_setzero_ps();
        return true;
    }
    const float* au = w.cOSC808_WATU[i];
    const float* bu = w.cOSC808_WBTU[i];
    const float* ao = w.cOSC808_WATO[i];
    const float* bo = w.cOSC808_WBTO[i];
    if (K == PartialsKnown::nothing && (!au || !bu || !ao || !bo)) return false;
    lower = _mm_unpacklo_ps(loadPair(au + 2 * k), loadPair(bu + 2 * k));
    upper = _mm_unpacklo_ps(loadPair(ao + 2 * k), loadPair(bo + 2 * k));
    return true;
}

// The segment index of lane J's 24-bit phase: its upper 16-bit half.
template <int J>
inline size_t segment(__m128i phase) {
    return static_cast<size_t>(_mm_extract_epi16(phase, 2 * J + 1));
}

// Rows of four lanes' pairs: slopes of A and B, intercepts of A and B.
struct Rows {
    __m128 sa, sb, ia, ib;
};
inline Rows rows(__m128 p0, __m128 p1, __m128 p2, __m128 p3) {
    const __m128 t0 = _mm_unpacklo_ps(p0, p1), t1 = _mm_unpacklo_ps(p2, p3);
    const __m128 t2 = _mm_unpackhi_ps(p0, p1), t3 = _mm_unpackhi_ps(p2, p3);
    return {_mm_movelh_ps(t0, t1), _mm_movehl_ps(t1, t0), _mm_movelh_ps(t2, t3), _mm_movehl_ps(t3, t2)};
}
// Two lanes (the upper two hold values of no use).
inline Rows rows(__m128 p0, __m128 p1) {
    const __m128 t0 = _mm_unpacklo_ps(p0, p1), t2 = _mm_unpackhi_ps(p0, p1);
    return {t0, _mm_movehl_ps(t0, t0), t2, _mm_movehl_ps(t2, t2)};
}

// The group's outputs from its tables; false (nothing computed) when a sounding partial
// lacks a table.
template <int N, PartialsKnown K, typename Record>
inline bool read(const Record& w, int first, uint32_t sounding, __m128 m, Group& g) {
    __m128 lo0, up0, lo1, up1;
    if (!pairs<K>(w, first, sounding, segment<0>(g.phase), lo0, up0) ||
        !pairs<K>(w, first + 1, sounding, segment<1>(g.phase), lo1, up1))
        return false;
    Rows lo, up;
    if constexpr (N == 4) {
        __m128 lo2, up2, lo3, up3;
        if (!pairs<K>(w, first + 2, sounding, segment<2>(g.phase), lo2, up2) ||
            !pairs<K>(w, first + 3, sounding, segment<3>(g.phase), lo3, up3))
            return false;
        lo = rows(lo0, lo1, lo2, lo3);
        up = rows(up0, up1, up2, up3);
    } else {
        lo = rows(lo0, lo1);
        up = rows(up0, up1);
    }
    const __m128 x = _mm_cvtepi32_ps(g.phase);  // exact: below 2^24
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 om = _mm_sub_ps(one, m);
    const __m128 lower = _mm_add_ps(_mm_mul_ps(om, _mm_add_ps(_mm_mul_ps(x, lo.sa), lo.ia)),
                                    _mm_mul_ps(m, _mm_add_ps(_mm_mul_ps(x, lo.sb), lo.ib)));
    const __m128 upper = _mm_add_ps(_mm_mul_ps(om, _mm_add_ps(_mm_mul_ps(x, up.sa), up.ia)),
                                    _mm_mul_ps(m, _mm_add_ps(_mm_mul_ps(x, up.sb), up.ib)));
    const __m128 gain = loadF<N>(kPartialGain + first);
    const __m128 blend = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(one, g.b), lower), _mm_mul_ps(g.b, upper));
    const __m128 y = _mm_mul_ps(gain, blend);
    g.x = K == PartialsKnown::allTabled ? y : _mm_and_ps(g.mask, y);
    return true;
}

// Lane J of a vector (an immediate operand: J must be a constant in every build).
template <int J>
inline float lane(__m128 x) {
    return _mm_cvtss_f32(_mm_shuffle_ps(x, x, _MM_SHUFFLE(J, J, J, J)));
}

template <int N, PartialsKnown K, typename Record>
inline void store(Record& w, int first, const Group& g) {
    if constexpr (K == PartialsKnown::allTabled) {
        storeF<N>(w.cOSC808_PM_D + first, g.pmD);
        storeF<N>(w.cOSC808_PM_II + first, g.b);
        storeI<N>(w.cOSC808_FRQ_II + first, g.frq);
        storeI<N>(w.cOSC808_PHASE + first, g.phase);
        return;
    }
    const __m128i mask = _mm_castps_si128(g.mask);
    storeF<N>(w.cOSC808_PM_D + first, select(g.mask, g.pmD, loadF<N>(w.cOSC808_PM_D + first)));
    storeF<N>(w.cOSC808_PM_II + first, select(g.mask, g.b, loadF<N>(w.cOSC808_PM_II + first)));
    storeI<N>(w.cOSC808_FRQ_II + first, select(mask, g.frq, loadI<N>(w.cOSC808_FRQ_II + first)));
    storeI<N>(w.cOSC808_PHASE + first, select(mask, g.phase, loadI<N>(w.cOSC808_PHASE + first)));
}

}  // namespace partial_lanes

// stepPartials without single-partial mode, partials 1-4 and 5-6 as lanes of two vectors:
// the same operations per partial, and the group sums in partial order (a partial that does
// not sound adds +0, which leaves a sum that starts at +0 as it is). False, with nothing
// changed, when a sounding partial lacks a table (stepPartials then takes over). What the
// caller knows (K) spares the tests it makes needless; with allTabled, sounding must be 0x3F.
template <PartialsKnown K = PartialsKnown::nothing, typename Record>
bool stepPartialLanes(Record& w, uint32_t sounding, float m, PartialSums& out) {
    namespace pl = partial_lanes;
    const __m128 mv = _mm_set1_ps(m);
    pl::Group g0 = pl::step<4>(w, 0, sounding);
    pl::Group g1 = pl::step<2>(w, 4, sounding);
    if (!pl::read<4, K>(w, 0, sounding, mv, g0) || !pl::read<2, K>(w, 4, sounding, mv, g1)) return false;
    const uint32_t old0 = static_cast<uint32_t>(w.cOSC808_PHASE[0]);
    pl::store<4, K>(w, 0, g0);
    pl::store<2, K>(w, 4, g1);
    out.firstWrapped = (sounding & 1u) && static_cast<uint32_t>(_mm_cvtsi128_si32(g0.phase)) < old0;

    using pl::lane;
    float a = 0.0f;
    a += lane<0>(g0.x);
    a += lane<1>(g0.x);
    a += lane<2>(g0.x);
    float b = 0.0f;
    b += lane<3>(g0.x);
    b += lane<0>(g1.x);
    b += lane<1>(g1.x);
    out.a = a;
    out.b = b;
    out.tablesMissing = false;
    return true;
}

// The mixer's five input levels as ramped for one sample.
struct MixLevels {
    float level[5];
};

// Steps the mixer's level ramps in the record. Record: the voice's audio record.
template <typename Record>
MixLevels stepMixLevels(Record& w) {
    return {{(w.cMIX1_LEVEL_II += w.cMIX1_LEVEL_D), (w.cMIX2_LEVEL_II += w.cMIX2_LEVEL_D),
             (w.cMIX3_LEVEL_II += w.cMIX3_LEVEL_D), (w.cMIX4_LEVEL_II += w.cMIX4_LEVEL_D),
             (w.cMIX5_LEVEL_II += w.cMIX5_LEVEL_D)}};
}

// The mixer's sums: five inputs at their levels in two groups (1-3 and 4-5). A group whose sum
// runs away (beyond +-32, or not a number) is muted for the sample instead of driving
// everything after it.
template <typename Record>
void mixSumsAt(Record& w, const MixLevels& l, const float (&in)[5]) {
    float g13 = l.level[0] * in[0] + l.level[1] * in[1] + l.level[2] * in[2];
    if (!(g13 * g13 <= 1024.0f)) g13 = 0.0f;
    float g45 = l.level[3] * in[3] + l.level[4] * in[4];
    if (!(g45 * g45 <= 1024.0f)) g45 = 0.0f;
    w.cMIX13_OUT = g13;
    w.cMIX45_OUT = g45;
    w.cMIX_OUT = g13 + g45;
}

// The same with the levels stepped in the record.
template <typename Record>
void mixSums(Record& w, const float (&in)[5]) {
    mixSumsAt(w, stepMixLevels(w), in);
}

}  // namespace morv::voice
