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

#include <cstdint>

#include "engine/FloatToInt.h"

namespace morv::voice {

inline constexpr uint32_t kPhaseMask = 0x1FFFFFF;  // 25-bit oscillator phases

// Integer ramps add with wrap-around, as the fixed-point phase arithmetic expects.
inline int32_t addWrap(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// A segment table at a phase already masked to its table (k = phase >> 16 stays inside it).
inline float readTable(const float* table, uint32_t phase) {
    const uint32_t k = phase >> 16;
    return static_cast<float>(phase) * table[2 * k] + table[2 * k + 1];
}

// The phase offset of a phase modulation by depth * input (truncated toward zero, held at the
// int limits), as it counts once added to a phase and masked to 25 bits. The bare conversion
// gives 0x80000000 for NaN and for everything beyond the int range; below the range that is
// the held value, and for NaN it is 0 under the mask, so only the top end needs holding.
inline uint32_t fmOffset(float depth, float input) {
    const float x = depth * input;
    const uint32_t t = static_cast<uint32_t>(_mm_cvttss_si32(_mm_set_ss(x)));
    return x >= 2147483648.0f ? 0x7FFFFFFFu : t;
}

// Oscillators 2 and 3: one table read (phase modulated by the FM input), minus a second read
// at the pulse offset in difference mode. `read(phase)` gives the wave at a masked phase.
struct TableOsc {
    int32_t& frq;
    int32_t frqD;
    int32_t& pm;
    int32_t pmD;
    float& fma;
    float fmaD;
    int32_t& phase;
};

template <typename Read>
float runTableOsc(TableOsc o, const Read& read, bool fm, float fmInput, bool difference) {
    o.frq = addWrap(o.frq, o.frqD);
    const uint32_t s = static_cast<uint32_t>(o.frq) + static_cast<uint32_t>(o.phase);
    o.phase = static_cast<int32_t>(s & kPhaseMask);
    uint32_t r = static_cast<uint32_t>(o.phase);
    if (fm) {
        // Phase modulation: the read moves, the running phase does not.
        r = (s + fmOffset(o.fma, fmInput)) & kPhaseMask;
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
struct Osc1 {
    int32_t& inc;
    int32_t incD;
    int32_t& phase;
    int32_t& pm;
    int32_t pmD;
};

template <typename Read, typename OnWrap>
float runOsc1(Osc1 o, const Read& read, bool difference, const OnWrap& onWrap) {
    o.inc = addWrap(o.inc, o.incD);
    const int32_t inc = o.inc;
    const uint32_t old = static_cast<uint32_t>(o.phase);
    const uint32_t s = old + static_cast<uint32_t>(inc);
    const uint32_t n = s & kPhaseMask;
    o.phase = static_cast<int32_t>(n);
    if (n < old) onWrap(n, inc);
    float y = read(n);
    if (difference) {
        y -= read((s + static_cast<uint32_t>(o.pm)) & kPhaseMask);
        o.pm = addWrap(o.pm, o.pmD);
    }
    return -y;
}

// Oscillator 1 in six-fold mode: six copies detuned against each other. No slave syncs here
// (the copies wrap at six different moments); `onFirstWrap()` runs when copy 1 wraps, which
// marks the oscilloscope's frames.
template <typename Read, typename OnFirstWrap>
float runOsc1SixFold(Osc1 o, int32_t* const (&phase)[6], const int32_t (&detune)[6], const Read& read,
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

// The mixer's sums: five inputs at their ramped levels in two groups (1-3 and 4-5). A group
// whose sum runs away (beyond +-32, or not a number) is muted for the sample instead of
// driving everything after it. Record: the voice's audio record.
template <typename Record>
void mixSums(Record& w, const float (&in)[5]) {
    const float l1 = (w.cMIX1_LEVEL_II += w.cMIX1_LEVEL_D);
    const float l2 = (w.cMIX2_LEVEL_II += w.cMIX2_LEVEL_D);
    const float l3 = (w.cMIX3_LEVEL_II += w.cMIX3_LEVEL_D);
    const float l4 = (w.cMIX4_LEVEL_II += w.cMIX4_LEVEL_D);
    const float l5 = (w.cMIX5_LEVEL_II += w.cMIX5_LEVEL_D);
    float g13 = l1 * in[0] + l2 * in[1] + l3 * in[2];
    if (!(g13 * g13 <= 1024.0f)) g13 = 0.0f;
    float g45 = l4 * in[3] + l5 * in[4];
    if (!(g45 * g45 <= 1024.0f)) g45 = 0.0f;
    w.cMIX13_OUT = g13;
    w.cMIX45_OUT = g45;
    w.cMIX_OUT = g13 + g45;
}

// The shaper's curve at sample value y; the top pair (4094) holds everything above.
inline float shape(const float* curve, float y) {
    const int i = morv::truncToInt(2048.0f * y);
    float u;
    int k;
    if (i > 2045) {
        u = 2046.0f;
        k = 4094;
    } else {
        u = 2048.0f * y;
        k = i + 2048;
    }
    if (k < 0) {
        u = -2048.0f;
        k = 0;
    }
    return u * curve[2 * k] + curve[2 * k + 1];
}

}  // namespace morv::voice
