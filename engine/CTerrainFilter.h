#pragma once
// CTerrainFilter: a voice's "terrain" colouring: four parallel resonators followed by four
// notches in series, whose settings come from a table of 16 terrains. Two terrains are
// morphed into each other, their frequencies snapped to multiples of the note's
// fundamental, and the whole set tuned by a cutoff and sharpened by a resonance. The synth's
// control tick sets it up once per block; the voice path ticks it per sample.
#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <iterator>

#include "engine/CIIR2Order.h"

// The terrain filter's eight second-order sections in lane form: each quantity of the eight
// sections lies in one array, so that the four parallel resonators run as two SSE2 lanes of
// two doubles each and the glide of all eight sections steps as four. Every lane does the same
// double operations in the same order as a lone CIIR2Order, and the resonators' outputs are
// summed in section order, so the output is the same to the bit. All sections are retuned
// together once per block, so one counter runs the glide of all of them.
class CTerrainSections {
  public:
    static constexpr int kSections = 8;
    static constexpr int kResonators = 4;

    // Section i (0..3) as a resonator; the input gain glides with the coefficients.
    void setPole(int i, float gain, float angle, float radius);
    // Section i (4..7) as a notch; a notch's input gain stays 1.
    void setNotch(int i, float angle, float radius);
    // Starts the glide of every section set since the last start.
    void startGlide() { m_steps = CIIR2Order::kGlideSteps; }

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
        for (int i = kResonators; i < kSections; ++i) y = notch(i, y);
        return y;
    }

    // One section's coefficients and input gain now.
    struct Section {
        double a1, a2, b0, b1, b2, gain;
    };
    Section section(int i) const {
        return {m_a1[i], m_a2[i], m_b0[i], m_b1[i], m_b2[i], i < kResonators ? m_gain[i] : 1.0};
    }

  private:
    // Resonators i and i + 1; their outputs as floats in the two low lanes.
    __m128 resonatorPair(int i, __m128d x) {
        const __m128d h = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_mul_pd(x, _mm_load_pd(&m_gain[i]))));
        const __m128 yf = _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(_mm_load_pd(&m_b0[i]), h), _mm_load_pd(&m_s1[i])));
        const __m128d y = _mm_cvtps_pd(yf);
        const __m128d s1 = _mm_sub_pd(_mm_add_pd(_mm_load_pd(&m_s2[i]), _mm_mul_pd(_mm_load_pd(&m_b1[i]), h)),
                                      _mm_mul_pd(_mm_load_pd(&m_a1[i]), y));
        const __m128d s2 = _mm_sub_pd(_mm_mul_pd(_mm_load_pd(&m_b2[i]), h), _mm_mul_pd(_mm_load_pd(&m_a2[i]), y));
        _mm_store_pd(&m_s1[i], s1);
        _mm_store_pd(&m_s2[i], s2);
        return yf;
    }
    // A notch's input gain is 1: x * 1 rounded to float is x itself.
    float notch(int i, float x) {
        const double h = x;
        const float y = static_cast<float>(m_b0[i] * h + m_s1[i]);
        m_s1[i] = m_s2[i] + m_b1[i] * h - m_a1[i] * y;
        m_s2[i] = m_b2[i] * h - m_a2[i] * y;
        return y;
    }
    // The glide of every section at once; on its last step each quantity lands on its target.
    void stepGlide() {
        if (--m_steps == 0) {
            std::copy(std::begin(m_ta1), std::end(m_ta1), m_a1);
            std::copy(std::begin(m_ta2), std::end(m_ta2), m_a2);
            std::copy(std::begin(m_tb0), std::end(m_tb0), m_b0);
            std::copy(std::begin(m_tb1), std::end(m_tb1), m_b1);
            std::copy(std::begin(m_tb2), std::end(m_tb2), m_b2);
            std::copy(std::begin(m_tgain), std::end(m_tgain), m_gain);
            return;
        }
        add(m_a1, m_da1, kSections);
        add(m_a2, m_da2, kSections);
        add(m_b0, m_db0, kSections);
        add(m_b1, m_db1, kSections);
        add(m_b2, m_db2, kSections);
        add(m_gain, m_dgain, kResonators);
    }
    void setTargets(int i, const CIIR2Order::Coefficients& t);

    static void add(double* v, const double* d, int n) {
        for (int i = 0; i < n; i += 2) _mm_store_pd(v + i, _mm_add_pd(_mm_load_pd(v + i), _mm_load_pd(d + i)));
    }

    alignas(16) double m_a1[kSections] = {};
    alignas(16) double m_a2[kSections] = {};
    alignas(16) double m_b0[kSections] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
    alignas(16) double m_b1[kSections] = {};
    alignas(16) double m_b2[kSections] = {};
    alignas(16) double m_gain[kResonators] = {1.0, 1.0, 1.0, 1.0};
    alignas(16) double m_s1[kSections] = {};
    alignas(16) double m_s2[kSections] = {};
    alignas(16) double m_da1[kSections] = {};
    alignas(16) double m_da2[kSections] = {};
    alignas(16) double m_db0[kSections] = {};
    alignas(16) double m_db1[kSections] = {};
    alignas(16) double m_db2[kSections] = {};
    alignas(16) double m_dgain[kResonators] = {};
    alignas(16) double m_ta1[kSections] = {};
    alignas(16) double m_ta2[kSections] = {};
    alignas(16) double m_tb0[kSections] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
    alignas(16) double m_tb1[kSections] = {};
    alignas(16) double m_tb2[kSections] = {};
    alignas(16) double m_tgain[kResonators] = {1.0, 1.0, 1.0, 1.0};
    int m_steps = 0;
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
