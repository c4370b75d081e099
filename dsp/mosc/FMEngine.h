#pragma once
// Engine 2, "FM": two-operator phase modulation, four times oversampled. Harmonics picks the
// modulator's ratio (resting on musical ratios), timbre the index, morph the feedback (phase
// feedback above the middle, frequency feedback below). Aux is a sub-oscillator an octave down,
// lightly modulated by the carrier.
#include <cstdint>

#include "dsp/mosc/Engine.h"

namespace mosc {

class FMEngine : public Engine {
public:
    void Init(dspkit::BufferAllocator* allocator) override;
    void Reset() override {}
    void Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                bool* already_enveloped) override;

    // Modulator-to-carrier interval in semitones for a harmonics value.
    static float Ratio(float harmonics);

private:
    uint32_t carrier_phase_ = 0;
    uint32_t modulator_phase_ = 0;
    uint32_t sub_phase_ = 0;
    float previous_carrier_frequency_ = 0.0f;
    float previous_modulator_frequency_ = 0.0f;
    float previous_amount_ = 0.0f;
    float previous_feedback_ = 0.0f;
    float previous_sample_ = 0.0f;
    float sub_fir_ = 0.0f;
    float carrier_fir_ = 0.0f;
};

}  // namespace mosc
