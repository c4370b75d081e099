#pragma once
// CTerrainFilter: a voice's "terrain" colouring: four parallel resonators followed by four
// notches in series, whose settings come from a table of 16 terrains. Two terrains are
// morphed into each other, their frequencies snapped to multiples of the note's
// fundamental, and the whole set tuned by a cutoff and sharpened by a resonance. The synth's
// control tick sets it up once per block; the voice path ticks it per sample.
#include <array>

#include "engine/CIIR2Order.h"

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
        float y = 0.0f;
        for (int i = 0; i < kResonators; ++i) y += m_section[i].tick(x);
        for (int i = kResonators; i < kSections; ++i) y = m_section[i].tick(y);
        const float in = y + 1e-12f;
        m_fDCZ = 0.9995f * m_fDCZ + 0.0005f * in;
        return (m_fDCZ - in) * 0.25f;
    }

    const CIIR2Order& section(int i) const { return m_section[i]; }
    float sectionFrequency(int i) const { return m_fFrequency[i]; }

    int m_iRow1 = -1;
    int m_iRow2 = -1;
    float m_fDCZ = 0.0f;
    bool m_bFresh = true;  // set until the first setup

  private:
    CIIR2Order m_section[kSections];
    float m_fFrequency[kSections] = {};
};
