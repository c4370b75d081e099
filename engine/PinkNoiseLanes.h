#pragma once
// Pink noise from white: six one-pole low-passes of staggered corners, summed. The voice loop
// holds a voice's six filter states as lanes of two vectors for a block (the synth keeps them
// in six per-voice arrays, one value per voice), so that a sample steps them in four vector
// operations instead of eighteen scalar ones. Each lane does the same multiplies and add as
// the one-by-one form, and the sum runs in filter order, so the output is the same to the bit.
#include <xmmintrin.h>

namespace morv::voice {

// The corners (pole) and input gains of the six filters, in summing order.
inline constexpr float kPinkPole[6] = {0.997f, 0.985f, 0.95f, 0.85f, 0.62f, 0.25f};
inline constexpr float kPinkGain[6] = {0.029591f, 0.032534f, 0.048056f, 0.090579f, 0.10899f, 0.255784f};

// Filters 1-4 in `low`, 5-6 in the lower lanes of `high` (its upper lanes are never read).
struct PinkLanes {
    __m128 low, high;

    static PinkLanes load(const float (&state)[6]) {
        return {_mm_setr_ps(state[0], state[1], state[2], state[3]),
                _mm_setr_ps(state[4], state[5], 0.0f, 0.0f)};
    }
    void store(float (&state)[6]) const {
        float lanes[8];
        _mm_storeu_ps(lanes, low);
        _mm_storeu_ps(lanes + 4, high);
        for (int i = 0; i < 6; ++i) state[i] = lanes[i];
    }

    // One sample of white (DC-free) noise in; the summed filter outputs out.
    float step(float noise) {
        const __m128 x = _mm_set1_ps(noise);
        low = _mm_add_ps(_mm_mul_ps(_mm_setr_ps(kPinkPole[0], kPinkPole[1], kPinkPole[2], kPinkPole[3]), low),
                         _mm_mul_ps(_mm_setr_ps(kPinkGain[0], kPinkGain[1], kPinkGain[2], kPinkGain[3]), x));
        high = _mm_add_ps(_mm_mul_ps(_mm_setr_ps(kPinkPole[4], kPinkPole[5], 0.0f, 0.0f), high),
                          _mm_mul_ps(_mm_setr_ps(kPinkGain[4], kPinkGain[5], 0.0f, 0.0f), x));
        float sum = _mm_cvtss_f32(low) + _mm_cvtss_f32(_mm_shuffle_ps(low, low, _MM_SHUFFLE(1, 1, 1, 1)));
        sum += _mm_cvtss_f32(_mm_movehl_ps(low, low));
        sum += _mm_cvtss_f32(_mm_shuffle_ps(low, low, _MM_SHUFFLE(3, 3, 3, 3)));
        sum += _mm_cvtss_f32(high);
        sum += _mm_cvtss_f32(_mm_shuffle_ps(high, high, _MM_SHUFFLE(1, 1, 1, 1)));
        return sum;
    }
};

// Two voices' filters side by side, each filter's pair of voices next to each other: filters 1
// and 2 in `w[0]` as (first voice's 1, second's 1, first's 2, second's 2), 3 and 4 in `w[1]`, 5
// and 6 in `w[2]`. A sample steps both voices in nine vector operations and sums both in six,
// where two PinkLanes take twice eighteen. The same operations lane by lane as PinkLanes.
struct PinkPair {
    __m128 w[3];

    static PinkPair load(const PinkLanes& a, const PinkLanes& b) {
        return {
            {_mm_unpacklo_ps(a.low, b.low), _mm_unpackhi_ps(a.low, b.low), _mm_unpacklo_ps(a.high, b.high)}};
    }
    void store(PinkLanes& a, PinkLanes& b) const {
        const __m128 zero = _mm_setzero_ps();
        a = {_mm_shuffle_ps(w[0], w[1], _MM_SHUFFLE(2, 0, 2, 0)),
             _mm_shuffle_ps(w[2], zero, _MM_SHUFFLE(0, 0, 2, 0))};
        b = {_mm_shuffle_ps(w[0], w[1], _MM_SHUFFLE(3, 1, 3, 1)),
             _mm_shuffle_ps(w[2], zero, _MM_SHUFFLE(0, 0, 3, 1))};
    }

    // One sample of both voices' white noise in (lanes 0 and 1); both sums out (lanes 0 and 1).
    __m128 step(__m128 noise) {
        const __m128 x = _mm_movelh_ps(noise, noise);
        for (int k = 0; k < 3; ++k) {
            const float p0 = kPinkPole[2 * k], p1 = kPinkPole[2 * k + 1];
            const float g0 = kPinkGain[2 * k], g1 = kPinkGain[2 * k + 1];
            w[k] = _mm_add_ps(_mm_mul_ps(_mm_setr_ps(p0, p0, p1, p1), w[k]),
                              _mm_mul_ps(_mm_setr_ps(g0, g0, g1, g1), x));
        }
        __m128 sum = _mm_add_ps(w[0], _mm_movehl_ps(w[0], w[0]));
        sum = _mm_add_ps(sum, w[1]);
        sum = _mm_add_ps(sum, _mm_movehl_ps(w[1], w[1]));
        sum = _mm_add_ps(sum, w[2]);
        return _mm_add_ps(sum, _mm_movehl_ps(w[2], w[2]));
    }
};

}  // namespace morv::voice
