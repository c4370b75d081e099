#pragma once
// Engine 15, "HIHAT": two hi-hats at once, each metallic noise through a colour band-pass,
// blended with clocked noise (harmonics), shaped by an envelope and high-passed. The first
// (out) sums six detuned square waves into a resonant band-pass and an asymmetric VCA; the
// second (aux) ring-modulates three pairs of oscillators into a gentle band-pass and a linear
// VCA. Both sustain as steady noise when no trigger source is connected.
#include <cstdint>

#include "dsp/mosc/Engine.h"
#include "dsp/mosc/Filters.h"
#include "dsp/mosc/Oscillator.h"

namespace mosc {

// Six square waves at inharmonic ratios of f, summed.
class SquareNoise {
public:
    void Init();
    void Render(float f0, float* temp_1, float* temp_2, float* out, size_t size);

private:
    uint32_t phase_[6] = {};
};

// Three pairs of a low square and a high sawtooth, each pair multiplied: clangorous
// sidebands that move with f.
class RingModNoise {
public:
    void Init();
    void Render(float f0, float* temp_1, float* temp_2, float* out, size_t size);

private:
    Oscillator oscillator_[6];
};

// A VCA that drives positive swings harder than negative ones, as a transistor stage does.
struct SwingVCA {
    float operator()(float gain, float x) const {
        x *= x > 0.0f ? 10.0f : 0.1f;
        return gain * (x / (std::fabs(x) + 1.0f) + 1.0f);
    }
};

struct LinearVCA {
    float operator()(float gain, float x) const { return gain * x; }
};

template <class MetallicNoise, class VCA, bool kResonantColour>
class HiHat {
public:
    void Init() {
        envelope_ = noise_clock_ = noise_sample_ = sustain_gain_ = 0.0f;
        metallic_noise_.Init();
        noise_coloration_svf_.Init();
        hpf_.Init();
    }
    void Render(bool sustain, bool trigger, float accent, float f0, float tone, float decay, float noisiness,
                float* temp_1, float* temp_2, float* out, size_t size, dspkit::Random& random);
    float envelope() const { return envelope_; }

private:
    float envelope_ = 0.0f;
    float noise_clock_ = 0.0f;
    float noise_sample_ = 0.0f;
    float sustain_gain_ = 0.0f;
    MetallicNoise metallic_noise_;
    Svf noise_coloration_svf_;
    Svf hpf_;
};

class HiHatEngine : public Engine {
public:
    void Init(dspkit::BufferAllocator* allocator) override;
    void Reset() override {}
    void Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                bool* already_enveloped) override;

    const HiHat<SquareNoise, SwingVCA, true>& first() const { return hi_hat_1_; }

private:
    HiHat<SquareNoise, SwingVCA, true> hi_hat_1_;
    HiHat<RingModNoise, LinearVCA, false> hi_hat_2_;
    float* temp_buffer_[2] = {};
    float fallback_buffer_[2][kMaxBlockSize] = {};
};

extern template class HiHat<SquareNoise, SwingVCA, true>;
extern template class HiHat<RingModNoise, LinearVCA, false>;

}  // namespace mosc
