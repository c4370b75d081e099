#pragma once
// CTLLFOWaves: the periodic waveforms of the synth's LFOs as segment tables of 256 pairs read
// at a 24-bit phase (pair = phase >> 16, value = slope * phase + intercept): sine, triangle,
// square, ramp up and ramp down. Wave numbers 5 and 6 (sample-and-hold, random) have no table.
// One process-wide instance, TLLFOWaves, shared by every engine; its tables never change
// once built.
#include <mutex>

#include "dsp/CTLBase.h"

class CTLLFOWaves : public CTLBase {
  public:
    static constexpr int kSlots = 32;
    static constexpr int kTables = 5;
    static constexpr int kPairs = 256;
    static constexpr int kTableFloats = 2 * kPairs;
    enum Wave { kSine = 0, kTriangle, kSquare, kRampUp, kRampDown };

    // Builds the tables the first time; later calls (every engine's set-up) change nothing,
    // so an engine starting up never rewrites what another engine's render thread reads.
    void InitLFOWTables();

    // Table of wave number n, or null (no table, or not built yet).
    const float* wave(int n) const { return n >= 0 && n < kSlots ? m_base[n] : nullptr; }

    // Values at point i = 0..256 of the five waves.
    static float LFOSine(float x, int i);
    static float LFOTriangle(float x, int i);
    static float LFOSquare(float x, int i);
    static float LFORmpUp(float x, int i);
    static float LFORmpDn(float x, int i);

  private:
    const float* m_base[kSlots] = {};
    float m_tables[kTables][kTableFloats] = {};
    std::once_flag m_built;
};

extern CTLLFOWaves TLLFOWaves;
