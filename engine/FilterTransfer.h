#pragma once
// The table reads of the voice filters: the pair index of a piecewise-linear table, the
// ladder's transfer tables (resonance scale, one-pole coefficients) at a control value, and the
// wave shaper's curve.
#include <emmintrin.h>

#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/CTLParameter.h"

namespace morv::filter {

// An SSE instruction written by hand, "op src, dst" (or "op dst, dst"), as the VEX form
// (vop src, dst, dst) in code built for AVX2 and the plain form elsewhere: a legacy SSE
// instruction inside AVX2 code costs some processors a state transition or a merge with the
// registers' upper halves. GCC's "%v" and "%d0" pick the form; clang does not know them and
// keeps the plain form.
#if defined(__clang__)
#define MORV_VEX_OP(op) op " %1, %0"
#define MORV_VEX_SELF_OP(op) op " %0, %0"
#else
#define MORV_VEX_OP(op) "%v" op " %1, %d0"
#define MORV_VEX_SELF_OP(op) "%v" op " %0, %d0"
#endif

// The pair index of a piecewise-linear table at x: x truncated and held to lo..hi, as
// morv::truncToIndex gives it for every number, without branches (maxss, minss, cvttss2si). A
// NaN is held to an index in range, not to the middle one: the tables multiply the pair by
// that same NaN, so their result is that NaN whatever the pair.
inline std::ptrdiff_t pairIndex(float x, float lo, float hi) {
    // maxss gives x > lo ? x : lo and minss held < hi ? held : hi, NaN included; written out
    // as such, the compiler made two compares and branches of them. The two instructions run
    // on the scalar where it stands: through _mm_set_ss the compiler first cleared each
    // operand's upper lanes, two moves through a general register apiece. In the VEX form where
    // the code is built for AVX2 (see MORV_VEX_OP).
    float held = x;
    asm(MORV_VEX_OP("maxss") : "+x"(held) : "xm"(lo));
    asm(MORV_VEX_OP("minss") : "+x"(held) : "xm"(hi));
    // Held, the value is a number within lo..hi: the conversion is cvttss2si, straight into the
    // 64-bit register that addresses the table (as an int, every read sign-extended it first).
    return static_cast<std::ptrdiff_t>(held);
}

// Where the ladder's tables lie from the 6 dB low-pass's A table, in pairs: the table set keeps
// its tables in one block in the order of CTLParameter::Table, A and B of 4096 pairs, then the
// four resonance tables of 1024. The ladder reaches all of them from one pointer (with each its
// own pointer, a ladder step loaded three more from the block's tables every sample).
constexpr std::ptrdiff_t kLadderB = 4096;
constexpr std::ptrdiff_t kLadderReson18cc = 2 * 4096 + 2 * 1024;
constexpr std::ptrdiff_t kLadderReson24cc = 2 * 4096 + 3 * 1024;

// The ladder's cutoff follows its input by 0.2 * shift * input (audio-rate cutoff modulation).
// A shift this small moves the cutoff by less than 1e-8 of its range even at the loudest input
// the mixer passes (64), far below hearing: the ladder leaves it out, so that a block at a
// steady cutoff reads its transfer tables once instead of every sample. A shift set to 0 rests
// about 1e-12 away from it (its smoother never lands exactly).
constexpr float kNegligibleShift = 1e-9f;

// The cutoff's shift by the input at one sample: 0 where the shift is negligible.
inline double shiftTerm(float shift, float input) {
    return shift > kNegligibleShift || shift < -kNegligibleShift ? 0.2 * shift * input : 0.0;
}

// An N-pair transfer table at control value c (pair trunc(c N), held to the table).
inline float transfer(const sSegment* table, int pairs, double c) {
    const double x = c * pairs;
    const std::ptrdiff_t k = pairIndex(static_cast<float>(x), 0.0f, static_cast<float>(pairs - 1));
    return static_cast<float>(x * table[k].slope + table[k].intercept);
}

// transfer() of two N-pair tables at the same control value, which share the pair: the two
// lines run as the two lanes of a double vector (SSE2), each rounded as the scalar form
// rounds it.
inline void transferPair(const sSegment* tableA, const sSegment* tableB, int pairs, double c, float& a,
                         float& b) {
    using Lanes = double __attribute__((vector_size(16)));
    const double x = c * pairs;
    const std::ptrdiff_t k = pairIndex(static_cast<float>(x), 0.0f, static_cast<float>(pairs - 1));
    const Lanes slope = {tableA[k].slope, tableB[k].slope};
    const Lanes intercept = {tableA[k].intercept, tableB[k].intercept};
    const Lanes y = Lanes{x, x} * slope + intercept;
    a = static_cast<float>(y[0]);
    b = static_cast<float>(y[1]);
}

// A table's pair {slope, intercept} in the low lanes (movsd: the upper lanes cleared).
inline __m128 loadSegment(const sSegment& segment) {
    double pair;
    std::memcpy(&pair, &segment, sizeof pair);
    return _mm_castpd_ps(_mm_set_sd(pair));
}

// The ladder's three reads at one control value: the resonance scale from a 1024-pair table,
// the one-pole coefficients from two 4096-pair tables, each as transfer() gives it. The
// 1024-pair index is the 4096-pair one shifted down by two: c 1024 and c 4096 differ by a
// power of two, so trunc(c 1024) is trunc(c 4096) / 4, and held to the tables' ends (NaN,
// overflow and underflow included) the two indexes still agree.
inline void transferLadder(const sSegment* resonTable, const sSegment* tableA, const sSegment* tableB, double c,
                           float& reson, float& a, float& b) {
    using Lanes = double __attribute__((vector_size(16)));
    const double x = c * 4096;
    const Lanes xx = {x, x};
    // x rounded to float from the lanes (cvtpd2ps rounds as cvtsd2ss does): the scalar
    // conversion had to clear its target register first.
    const std::ptrdiff_t k =
        pairIndex(_mm_cvtss_f32(_mm_cvtpd_ps(reinterpret_cast<__m128d>(xx))), 0.0f, 4095.0f);
    const double x1024 = c * 1024;
    const sSegment& r = resonTable[k >> 2];
    reson = static_cast<float>(x1024 * r.slope + r.intercept);
    // Each table's pair in one 8-byte load, the two interleaved into {slope A, slope B,
    // intercept A, intercept B}: two loads and a shuffle where four loads and two shuffles
    // gathered the lanes.
    const __m128 ab = _mm_unpacklo_ps(loadSegment(tableA[k]), loadSegment(tableB[k]));
    const Lanes slope = reinterpret_cast<Lanes>(_mm_cvtps_pd(ab));
    const Lanes intercept = reinterpret_cast<Lanes>(_mm_cvtps_pd(_mm_movehl_ps(ab, ab)));
    const Lanes y = xx * slope + intercept;
    // Both lanes rounded to float by one cvtpd2ps (the rounding of cvtsd2ss per lane): two
    // scalar conversions each cleared their target first and took a shuffle between them.
    const __m128 ab32 = _mm_cvtpd_ps(reinterpret_cast<__m128d>(y));
    a = _mm_cvtss_f32(ab32);
    b = _mm_cvtss_f32(_mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(ab32), 0x55)));
}

// The wave shaper's 4096-pair curve at sample value y, as truncating and holding reads it, with
// three branches fewer: 2048 y is held to the pairs (the top pair, 4094, holds everything
// from 2046 up, the first everything below), a NaN reads the middle pair, and the value the
// pair is applied to is 2048 y but 2046 at the top and -2048 from -2049 down.
inline float shaperCurve(const float* curve, float y) {
    const float v = 2048.0f * y;
    // v where it is a number, +0 where it is NaN (cmpordss makes the mask).
    float ordered = v;
    asm(MORV_VEX_SELF_OP("cmpordss") : "+x"(ordered));
    asm(MORV_VEX_OP("andps") : "+x"(ordered) : "x"(v));
    const std::ptrdiff_t k = pairIndex(ordered, -2048.0f, 2046.0f) + 2048;
    // minss gives top < v ? top : v, so a NaN stays.
    float u = 2046.0f;
    asm(MORV_VEX_OP("minss") : "+x"(u) : "x"(v));
    if (v <= -2049.0f) u = -2048.0f;
    return u * curve[2 * k] + curve[2 * k + 1];
}

// shaperCurve() at four sample values, one per lane: the same operations lane by lane (maxps,
// minps and cvttps2dq hold and truncate as maxss, minss and cvttss2si do), the four pairs
// gathered into a row of slopes and a row of intercepts.
inline __m128 shaperCurveLanes(const float* curve, __m128 y) {
    const __m128 v = _mm_mul_ps(_mm_set1_ps(2048.0f), y);
    const __m128 ordered = _mm_and_ps(_mm_cmpord_ps(v, v), v);
    const __m128 held = _mm_min_ps(_mm_max_ps(ordered, _mm_set1_ps(-2048.0f)), _mm_set1_ps(2046.0f));
    const __m128i k = _mm_add_epi32(_mm_cvttps_epi32(held), _mm_set1_epi32(2048));
    // The pair indexes are 0..4094: each lane's low half is the whole index.
    // Addressed in pointer width from the unsigned index: no sign extension per read.
    const auto pair = [curve](int index) {
        double d;
        std::memcpy(&d, curve + 2 * static_cast<size_t>(static_cast<unsigned>(index)), sizeof d);
        return _mm_castpd_ps(_mm_set_sd(d));
    };
    const __m128 p0 = pair(_mm_extract_epi16(k, 0)), p1 = pair(_mm_extract_epi16(k, 2));
    const __m128 p2 = pair(_mm_extract_epi16(k, 4)), p3 = pair(_mm_extract_epi16(k, 6));
    const __m128 t0 = _mm_unpacklo_ps(p0, p1), t1 = _mm_unpacklo_ps(p2, p3);  // s0 s1 i0 i1, s2 s3 i2 i3
    const __m128 slope = _mm_movelh_ps(t0, t1), intercept = _mm_movehl_ps(t1, t0);
    const __m128 low = _mm_cmple_ps(v, _mm_set1_ps(-2049.0f));
    const __m128 top = _mm_min_ps(_mm_set1_ps(2046.0f), v);
    const __m128 u = _mm_or_ps(_mm_and_ps(low, _mm_set1_ps(-2048.0f)), _mm_andnot_ps(low, top));
    return _mm_add_ps(_mm_mul_ps(u, slope), intercept);
}

// pairIndex() in lanes 0 and 1 (maxps, minps and cvttps2dq hold and truncate as maxss, minss
// and cvttss2si do), offset by `offset` so that both are 0..65535: each lane's low half is the
// whole index.
inline void pairIndexLanes(__m128 x, float lo, float hi, int offset, std::ptrdiff_t& k0, std::ptrdiff_t& k1) {
    const __m128 held = _mm_min_ps(_mm_max_ps(x, _mm_set1_ps(lo)), _mm_set1_ps(hi));
    const __m128i k = _mm_add_epi32(_mm_cvttps_epi32(held), _mm_set1_epi32(offset));
    k0 = _mm_extract_epi16(k, 0);
    k1 = _mm_extract_epi16(k, 2);
}

// A curve's pair at `pair` (two floats) in the low lanes, as loadSegment() loads a table's.
inline __m128 loadPair(const float* pair) {
    double bits;
    std::memcpy(&bits, pair, sizeof bits);
    return _mm_castpd_ps(_mm_set_sd(bits));
}

// Two tables' pairs {slope, intercept} side by side: {slope 0, slope 1, intercept 0, intercept 1}.
inline __m128 pairLanes(const sSegment& first, const sSegment& second) {
    return _mm_unpacklo_ps(loadSegment(first), loadSegment(second));
}

// slope x + intercept in double for lanes 0 and 1 of `pairs` (as pairLanes gives them), each
// rounded to float as transfer() rounds it.
inline __m128 lineLanes(__m128d x, __m128 pairs) {
    const __m128d y = x * _mm_cvtps_pd(pairs) + _mm_cvtps_pd(_mm_movehl_ps(pairs, pairs));
    return _mm_cvtpd_ps(y);
}

// shiftTerm() in the two low lanes.
inline __m128d shiftTermLanes(__m128 shift, __m128 input) {
    const __m128 limit = _mm_set1_ps(kNegligibleShift);
    const __m128 heard = _mm_or_ps(_mm_cmpgt_ps(shift, limit), _mm_cmplt_ps(shift, -limit));
    const __m128d term = 0.2 * _mm_cvtps_pd(shift) * _mm_cvtps_pd(input);
    return _mm_and_pd(term, _mm_castps_pd(_mm_unpacklo_ps(heard, heard)));
}

// transferLadder() for two control values, one per lane.
inline void transferLadderLanes(const sSegment* resonTable, const sSegment* tableA, const sSegment* tableB,
                                __m128d c, __m128& reson, __m128& a, __m128& b) {
    const __m128d x = c * 4096.0;
    std::ptrdiff_t k0, k1;
    pairIndexLanes(_mm_cvtpd_ps(x), 0.0f, 4095.0f, 0, k0, k1);
    reson = lineLanes(c * 1024.0, pairLanes(resonTable[k0 >> 2], resonTable[k1 >> 2]));
    a = lineLanes(x, pairLanes(tableA[k0], tableA[k1]));
    b = lineLanes(x, pairLanes(tableB[k0], tableB[k1]));
}

// Four lanes of floats, and of doubles: the ladder of four voices side by side. Where the code
// is built for AVX2 the doubles are one vector, elsewhere the compiler splits them into two SSE2
// vectors; either way each lane is the double operation of the scalar form.
using FloatLanes = float __attribute__((vector_size(16)));
using DoubleLanes = double __attribute__((vector_size(32)));

// (Widened in place with __builtin_convertvector: a function that returned the doubles would,
// in the baseline build, return them in a way AVX code does not.) Each lane rounded to float as
// cvtpd2ps (and a scalar cast) rounds it.
inline FloatLanes narrow(const DoubleLanes& x) {
    return __builtin_convertvector(x, FloatLanes);
}

// pairIndex() in four lanes, offset by `offset` (each index then 0..65535).
inline void pairIndexQuad(FloatLanes x, float lo, float hi, int offset, std::ptrdiff_t (&k)[4]) {
    const __m128 held = _mm_min_ps(_mm_max_ps(__m128(x), _mm_set1_ps(lo)), _mm_set1_ps(hi));
    const __m128i index = _mm_add_epi32(_mm_cvttps_epi32(held), _mm_set1_epi32(offset));
    k[0] = _mm_extract_epi16(index, 0);
    k[1] = _mm_extract_epi16(index, 2);
    k[2] = _mm_extract_epi16(index, 4);
    k[3] = _mm_extract_epi16(index, 6);
}

// Four pairs {slope, intercept} (each as loadSegment or loadPair leaves it) as a row of slopes
// and a row of intercepts.
inline void transposePairs(__m128 p0, __m128 p1, __m128 p2, __m128 p3, FloatLanes& slope, FloatLanes& intercept) {
    const __m128 t0 = _mm_unpacklo_ps(p0, p1), t1 = _mm_unpacklo_ps(p2, p3);  // s0 s1 i0 i1, s2 s3 i2 i3
    slope = FloatLanes(_mm_movelh_ps(t0, t1));
    intercept = FloatLanes(_mm_movehl_ps(t1, t0));
}

// The saturation curve of the ladder's input (4096 pairs, u in curve units) in four lanes, as
// the filters' saturate() reads it lane by lane.
inline FloatLanes saturateQuad(const float* curve, FloatLanes u) {
    std::ptrdiff_t k[4];
    pairIndexQuad(u, -2048.0f, 2047.0f, 2048, k);
    FloatLanes slope, intercept;
    transposePairs(loadPair(curve + 2 * k[0]), loadPair(curve + 2 * k[1]), loadPair(curve + 2 * k[2]),
                   loadPair(curve + 2 * k[3]), slope, intercept);
    return u * slope + intercept;
}

// slope x + intercept in double of four table rows, each rounded to float as transfer() rounds it.
inline FloatLanes lineQuad(const DoubleLanes& x, const sSegment& r0, const sSegment& r1, const sSegment& r2,
                           const sSegment& r3) {
    FloatLanes slope, intercept;
    transposePairs(loadSegment(r0), loadSegment(r1), loadSegment(r2), loadSegment(r3), slope, intercept);
    return narrow(x * __builtin_convertvector(slope, DoubleLanes) + __builtin_convertvector(intercept, DoubleLanes));
}

// shiftTerm() in four lanes, into `term` (see narrow() on returning the doubles).
inline void shiftTermQuad(FloatLanes shift, FloatLanes input, DoubleLanes& term) {
    using Bits = long long __attribute__((vector_size(32)));
    const auto heard = (shift > kNegligibleShift) | (shift < -kNegligibleShift);
    const DoubleLanes full =
        0.2 * __builtin_convertvector(shift, DoubleLanes) * __builtin_convertvector(input, DoubleLanes);
    term = DoubleLanes(Bits(full) & __builtin_convertvector(heard, Bits));
}

// Whether the shift stays negligible at every sample of a block of `count` steps from `shift`
// by `step` in every lane (with room for the steps' rounding).
inline bool shiftStaysNegligible(FloatLanes shift, FloatLanes step, int count) {
    for (int g = 0; g < 4; ++g) {
        const float most = std::fabs(shift[g]) + static_cast<float>(count) * std::fabs(step[g]);
        if (!(most <= 0.5f * kNegligibleShift)) return false;
    }
    return true;
}

// transferLadder() for four control values, one per lane.
inline void transferLadderQuad(const sSegment* resonTable, const sSegment* tableA, const sSegment* tableB,
                               const DoubleLanes& c, FloatLanes& reson, FloatLanes& a, FloatLanes& b) {
    const DoubleLanes x = c * 4096.0;
    std::ptrdiff_t k[4];
    pairIndexQuad(narrow(x), 0.0f, 4095.0f, 0, k);
    reson = lineQuad(c * 1024.0, resonTable[k[0] >> 2], resonTable[k[1] >> 2], resonTable[k[2] >> 2],
                     resonTable[k[3] >> 2]);
    a = lineQuad(x, tableA[k[0]], tableA[k[1]], tableA[k[2]], tableA[k[3]]);
    b = lineQuad(x, tableB[k[0]], tableB[k[1]], tableB[k[2]], tableB[k[3]]);
}

}  // namespace morv::filter
