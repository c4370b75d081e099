#pragma once
// Engine 4, "ADD": 24 harmonics under a movable spectral peak (timbre moves it, morph and
// harmonics set its width and ripple); aux plays the same peak over organ drawbar harmonics.
#include "dsp/mosc/Engine.h"
#include "dsp/mosc/HarmonicOscillator.h"

namespace mosc {

class AdditiveEngine : public Engine {
public:
    static constexpr int kHarmonicsPerBank = 12;
    static constexpr int kMainHarmonics = 24;
    static constexpr int kOrganHarmonics = 8;

    void Init(dspkit::BufferAllocator* allocator) override;
    void Reset() override {}
    void Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                bool* already_enveloped) override;

    // Moves amplitudes[harmonic_indices[i]] (i < num_harmonics) a little towards a peak at
    // `centroid` of width 1 / slope with `bumps` ripples, then normalises them to sum to ~1.
    static void UpdateAmplitudes(float centroid, float slope, float bumps, float* amplitudes,
                                 const int* harmonic_indices, size_t num_harmonics);

    // Zero-based harmonic numbers of the organ set (1, 2, 3, 4, 6, 8, 10, 12).
    static const int kOrganIndices[kOrganHarmonics];

private:
    HarmonicOscillator<kHarmonicsPerBank> harmonic_oscillator_[3];
    float amplitudes_[kMainHarmonics + kHarmonicsPerBank] = {};
};

}  // namespace mosc
