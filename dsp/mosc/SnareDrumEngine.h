#pragma once
// Engine 14, "SNARE": two snares at once. The analog model (out) rings five tuned modes from a
// pulse and adds band-passed noise; the synthetic model (aux) is two frequency-swept
// triangles under a filtered noise burst. Both sustain as a steady tone when no trigger
// source is connected.
#include "dsp/mosc/DrumPrimitives.h"
#include "dsp/mosc/Engine.h"
#include "dsp/mosc/Filters.h"

namespace mosc {

class AnalogSnareDrum {
public:
    static constexpr int kNumModes = 5;
    static constexpr int kPulseSamples = 48;

    void Init();
    void Render(bool sustain, bool trigger, float accent, float f0, float tone, float decay, float snappy,
                float* out, size_t size, dspkit::Random& random);
    float pulse_height() const { return pulse_.height; }
    float noise_envelope() const { return noise_envelope_; }

private:
    StrikePulse pulse_;
    float pulse_lp_ = 0.0f;
    float noise_envelope_ = 0.0f;
    float sustain_gain_ = 0.0f;
    Svf resonator_[kNumModes];
    Svf noise_filter_;
    SineOscillator oscillator_[kNumModes];
};

class SyntheticSnareDrum {
public:
    void Init();
    void Render(bool sustain, bool trigger, float accent, float f0, float tone, float decay, float snappy,
                float* out, size_t size, dspkit::Random& random);
    float drum_amplitude() const { return drum_amplitude_; }
    float snare_amplitude() const { return snare_amplitude_; }
    int hold_counter() const { return hold_counter_; }

private:
    float phase_[2] = {};
    float drum_amplitude_ = 0.0f;
    float snare_amplitude_ = 0.0f;
    float fm_ = 0.0f;
    float sustain_gain_ = 0.0f;
    int hold_counter_ = 0;
    OnePole drum_lp_;
    OnePole snare_hp_;
    Svf snare_lp_;
};

class SnareDrumEngine : public Engine {
public:
    void Init(dspkit::BufferAllocator* allocator) override;
    void Reset() override {}
    void Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                bool* already_enveloped) override;

    const AnalogSnareDrum& analog() const { return analog_snare_drum_; }
    const SyntheticSnareDrum& synthetic() const { return synthetic_snare_drum_; }

private:
    AnalogSnareDrum analog_snare_drum_;
    SyntheticSnareDrum synthetic_snare_drum_;
};

}  // namespace mosc
