// Four lookups of a 4096-entry control table turned into phase increments, as lanes: each lane
// takes the steps of fastTruncToInt(lookup) one at a time (the position held to 0..4096 by the
// processor's max and min, the entry's line through it, the truncation), so lanes and lone
// lookups agree bit for bit. The control tick uses it where several increments of a voice come
// from the same table.
#pragma once

#include <emmintrin.h>

#include <climits>

#include "engine/CTLParameter.h"
#include "engine/ControlTickTables.h"

namespace morv {

[[gnu::always_inline]] inline __m128i incrementLanes(const sSegment* table, __m128 position) {
    constexpr int kEntries = 4096;
    const __m128 n = _mm_set1_ps(static_cast<float>(kEntries));
    // maxps and minps answer their second operand unless the first is greater (less): NaN and
    // below 0 (-0 too) to +0, above n to n, as lookup holds them.
    const __m128 x = _mm_min_ps(_mm_max_ps(_mm_mul_ps(position, n), _mm_setzero_ps()), n);
    // Positions 0..n truncate to 0..n; the end entry n - 1 serves n as well.
    const __m128i truncated = _mm_cvttps_epi32(x);
    const __m128i k = _mm_add_epi32(truncated, _mm_cmpeq_epi32(truncated, _mm_set1_epi32(kEntries)));
    alignas(16) int32_t at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), k);
    alignas(16) float slope[4], intercept[4];
    for (int i = 0; i < 4; ++i) {
        slope[i] = table[at[i]].slope;
        intercept[i] = table[at[i]].intercept;
    }
    const __m128 value = _mm_add_ps(_mm_mul_ps(_mm_load_ps(slope), x), _mm_load_ps(intercept));
    __m128i inc = _mm_cvttps_epi32(value);
    // The processor's out-of-range answer takes the checked conversion, as in fastTruncToInt.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(inc, _mm_set1_epi32(INT_MIN))) != 0) {
        alignas(16) float v[4];
        alignas(16) int32_t r[4];
        _mm_store_ps(v, value);
        for (int i = 0; i < 4; ++i) r[i] = fastTruncToInt(v[i]);
        inc = _mm_load_si128(reinterpret_cast<const __m128i*>(r));
    }
    return inc;
}

}  // namespace morv
