#pragma once
// CTerrainFilter: a voice's "terrain" colouring: four parallel resonators followed by four
// notches in series, whose settings come from a table of 16 terrains. Two terrains are
// morphed into each other, their frequencies snapped to multiples of the note's
// fundamental, and the whole set tuned by a cutoff and sharpened by a resonance. The synth's
// control tick sets it up once per block; the voice path ticks it per sample.
#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "engine/CIIR2Order.h"

// The terrain filter's eight second-order sections in lane form. The four parallel resonators
// run as two SSE2 lanes of two doubles each; each notch keeps its two states, and its
// feedback and feedforward coefficients, as pairs, so that its state update is one pair of
// operations. Every value sees the same double operations in the same order as in a lone
// CIIR2Order, and the resonators' outputs are summed in section order, so the output is the
// same to the bit. All sections are retuned together once per block, so one counter runs the
// glide of all of them, over one block of coefficients.
class CTerrainSections {
  public:
    static constexpr int kSections = 8;
    static constexpr int kResonators = 4;
    static constexpr int kNotches = kSections - kResonators;

    // Section i (0..3) as a resonator; the input gain glides with the coefficients.
    void setPole(int i, float gain, float angle, float radius);
    // Section i (4..7) as a notch; a notch's input gain stays 1.
    void setNotch(int i, float angle, float radius);
    // Starts the glide of every section set since the last start.
    void startGlide() {
        m_steps = CIIR2Order::kGlideSteps;
        m_glideMoves = stepsMoveAnything(0);
        m_notchGlideMoves = m_glideMoves && stepsMoveAnything(kNa);
    }

    // The four resonators on x, summed, then the four notches in series.
    float tick(float x) {
        if (m_steps > 0) stepGlide();
        const __m128d xx = _mm_set1_pd(static_cast<double>(x));
        const __m128 y01 = resonatorPair(0, xx);
        const __m128 y23 = resonatorPair(2, xx);
        float y = 0.0f;
        y += _mm_cvtss_f32(y01);
        y += _mm_cvtss_f32(_mm_shuffle_ps(y01, y01, 1));
        y += _mm_cvtss_f32(y23);
        y += _mm_cvtss_f32(_mm_shuffle_ps(y23, y23, 1));
        return notches(y);
    }

    // One section's coefficients and input gain now.
    struct Section {
        double a1, a2, b0, b1, b2, gain;
    };
    Section section(int i) const;

  private:
    // Everything that glides, in one block laid out as the ticks read it: the resonators'
    // a1, a2, b2 and input gain section by section, then each notch's (a1, a2) and (b1, b2)
    // pairs and its b0. A resonator's b0 and b1 stay 1 and 0 (every pole setting has them so),
    // so they do not glide.
    static constexpr int kRa1 = 0, kRa2 = 4, kRb2 = 8, kRgain = 12, kNa = 16, kNb = 24, kNb0 = 32;
    static constexpr int kGliding = 36;
    struct alignas(16) Coefficients {
        double v[kGliding];
    };
    // A new section passes its input: gains and b0 are 1, everything else 0.
    static constexpr Coefficients kPassing = {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0,
                                               0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}};

    // Resonators i and i + 1; their outputs as floats in the two low lanes.
    __m128 resonatorPair(int i, __m128d x) {
        const __m128d h = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_mul_pd(x, _mm_load_pd(&m_now.v[kRgain + i]))));
        const __m128 yf =
            _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(_mm_load_pd(&m_rb0[i]), h), _mm_load_pd(&m_rs1[i])));
        const __m128d y = _mm_cvtps_pd(yf);
        const __m128d s1 =
            _mm_sub_pd(_mm_add_pd(_mm_load_pd(&m_rs2[i]), _mm_mul_pd(_mm_load_pd(&m_rb1[i]), h)),
                       _mm_mul_pd(_mm_load_pd(&m_now.v[kRa1 + i]), y));
        const __m128d s2 = _mm_sub_pd(_mm_mul_pd(_mm_load_pd(&m_now.v[kRb2 + i]), h),
                                      _mm_mul_pd(_mm_load_pd(&m_now.v[kRa2 + i]), y));
        _mm_store_pd(&m_rs1[i], s1);
        _mm_store_pd(&m_rs2[i], s2);
        return yf;
    }
    // Notch n: its states (s1, s2) become (s2 + b1 h - a1 y, b2 h - a2 y). Adding -0 leaves
    // b2 h exactly as it is, so both halves are one pair of operations. A notch's input gain
    // is 1: x * 1 rounded to float is x itself.
    float notch(int n, float x) {
        const __m128d h = _mm_set1_pd(static_cast<double>(x));
        const __m128d s = _mm_load_pd(m_ns[n]);
        const float y = static_cast<float>(m_now.v[kNb0 + n] * _mm_cvtsd_f64(h) + _mm_cvtsd_f64(s));
        const __m128d yy = _mm_set1_pd(static_cast<double>(y));
        const __m128d carried = _mm_unpackhi_pd(s, _mm_set1_pd(-0.0));
        const __m128d next =
            _mm_sub_pd(_mm_add_pd(carried, _mm_mul_pd(_mm_load_pd(&m_now.v[kNb + 2 * n]), h)),
                       _mm_mul_pd(_mm_load_pd(&m_now.v[kNa + 2 * n]), yy));
        _mm_store_pd(m_ns[n], next);
        return y;
    }

    // The four notches in series. Most terrains leave their notches off, and an off notch is
    // transparent (a1, a2, b1, b2 +0, b0 1): once its states have run out to +0, a normal x
    // comes out as x (b0 h + s1 adds a zero to it) and the states stay +0 (the products with
    // +0 have the sign of x and of the output alike, and their difference is +0). A zero, a
    // denormal, an infinity or a NaN takes the full path, which keeps how their signs and NaNs
    // stick in the states (and a denormal away from any flush-to-zero mode).
    float notches(float y) {
        if (m_notchesIdle && isNormal(y)) return y;
        return runNotches(y);
    }
    // Out of line: inlined, the four notches weigh on the register use of the voice loop
    // around them.
    [[gnu::noinline]] float runNotches(float y) {
        for (int n = 0; n < kNotches; ++n) y = notch(n, y);
        if (m_notchesTransparent) m_notchesIdle = notchStatesClear();
        return y;
    }
    static bool isNormal(float x) {
        const float a = __builtin_fabsf(x);
        return a >= 1.17549435e-38f && a <= 3.40282347e+38f;
    }
    // Whether every notch's coefficients now are those of a notch that is off, bit for bit.
    bool notchesOff() const {
        for (int i = 0; i < 2 * kNotches; ++i) {
            if (bitsOf(m_now.v[kNa + i]) != 0 || bitsOf(m_now.v[kNb + i]) != 0) return false;
        }
        for (int n = 0; n < kNotches; ++n) {
            if (bitsOf(m_now.v[kNb0 + n]) != bitsOf(1.0)) return false;
        }
        return true;
    }
    // Whether every notch state is +0.
    bool notchStatesClear() const {
        __m128i any = _mm_setzero_si128();
        for (int n = 0; n < kNotches; ++n)
            any = _mm_or_si128(any, _mm_load_si128(reinterpret_cast<const __m128i*>(m_ns[n])));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
    }
    static uint64_t bitsOf(double v) {
        uint64_t b;
        __builtin_memcpy(&b, &v, sizeof b);
        return b;
    }
    // The notches' coefficients changed: whether they are off again is known when they land.
    void notchesMoved(bool off) {
        m_notchesTransparent = off;
        m_notchesIdle = off && notchStatesClear();
    }

    // The glide of every section at once; on its last step each value lands on its target.
    void stepGlide() {
        if (--m_steps == 0) {
            m_now = m_target;
            notchesMoved(notchesOff());
            return;
        }
        if (!m_glideMoves) return;
        if (m_notchGlideMoves) notchesMoved(false);
        double* v = m_now.v;
        const double* d = m_step.v;
        for (int i = 0; i < kGliding; i += 2)
            _mm_store_pd(v + i, _mm_add_pd(_mm_load_pd(v + i), _mm_load_pd(d + i)));
    }

    void setTarget(int at, double target) {
        constexpr double kGlide = 1.0 / CIIR2Order::kGlideSteps;
        m_target.v[at] = target;
        m_step.v[at] = (target - m_now.v[at]) * kGlide;
        m_glideMoves = true;
    }

    // Whether a glide step changes any value, bit for bit. A setting held from one block to the
    // next glides by zero steps, and adding a zero gives back what it adds to (bar -0 + +0, which
    // this compares too); as the values then stay, the whole glide's additions are left out.
    // From `first` on (0: every section; kNa: the notches).
    bool stepsMoveAnything(int first) const {
        __m128i changed = _mm_setzero_si128();
        for (int i = first; i < kGliding; i += 2) {
            const __m128d v = _mm_load_pd(m_now.v + i);
            const __m128d next = _mm_add_pd(v, _mm_load_pd(m_step.v + i));
            changed = _mm_or_si128(changed, _mm_xor_si128(_mm_castpd_si128(next), _mm_castpd_si128(v)));
        }
        return _mm_movemask_epi8(_mm_cmpeq_epi8(changed, _mm_setzero_si128())) != 0xFFFF;
    }

    Coefficients m_now = kPassing, m_step = {}, m_target = kPassing;
    // A resonator's b0 and b1, read like the other coefficients: the product with them
    // then keeps its place in the sum, and with it which NaN an inf or NaN input yields.
    alignas(16) double m_rb0[kResonators] = {1.0, 1.0, 1.0, 1.0};
    alignas(16) double m_rb1[kResonators] = {};
    alignas(16) double m_rs1[kResonators] = {};
    alignas(16) double m_rs2[kResonators] = {};
    alignas(16) double m_ns[kNotches][2] = {};  // s1, s2
    int m_steps = 0;
    bool m_glideMoves = true;          // whether the glide's steps change anything (see stepsMoveAnything)
    bool m_notchGlideMoves = true;     // whether they change a notch's coefficients
    bool m_notchesTransparent = true;  // every notch is off (see notches)
    bool m_notchesIdle = true;         // ... and every notch state is +0
};

class CTerrainFilter {
  public:
    static constexpr int kTerrains = 16;
    static constexpr int kSections = 8;
    static constexpr int kResonators = 4;

    struct Entry {
        int active;
        float gain;
        float frequency;  // Hz
        float radius;
    };
    // 16 terrains x 8 sections: 0-3 resonators, 4-7 notches.
    static const std::array<std::array<Entry, kSections>, kTerrains> m_faFilterParam;

    CTerrainFilter() = default;
    virtual ~CTerrainFilter() = default;

    // raster: the fundamental in Hz the frequencies snap to; freqScale: 1 / sample rate;
    // rows: the two terrains (held to 0..15); cut scales every frequency; res (squared)
    // scales the radii; morph 0..1 blends row1 into row2.
    void setFilter(float raster, float freqScale, int row1, int row2, float cut, float res, float morph);

    float tick(float x) {
        const float y = m_sections.tick(x);
        const float in = y + 1e-12f;
        m_fDCZ = 0.9995f * m_fDCZ + 0.0005f * in;
        return (m_fDCZ - in) * 0.25f;
    }

    CTerrainSections::Section section(int i) const { return m_sections.section(i); }
    float sectionFrequency(int i) const { return m_fFrequency[i]; }

    int m_iRow1 = -1;
    int m_iRow2 = -1;
    float m_fDCZ = 0.0f;
    bool m_bFresh = true;  // set until the first setup

  private:
    CTerrainSections m_sections;
    float m_fFrequency[kSections] = {};
};
