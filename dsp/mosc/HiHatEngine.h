#pragma once
// Engine 15, "HIHAT": two hi-hats at once, each metallic noise through a colour band-pass,
// blended with clocked noise (harmonics), shaped by an envelope and high-passed. The first
// (out) sums six detuned square waves into a resonant band-pass and an asymmetric VCA; the
// second (aux) ring-modulates three pairs of oscillators into a gentle band-pass and a linear
// VCA. Both sustain as steady noise when no trigger source is connected.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dsp/mosc/Engine.h"
#include "dsp/mosc/Filters.h"
#include "dsp/mosc/Oscillator.h"
#include "dsp/mosc/PitchTables.h"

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

template <class MetallicNoise, class VCA, bool kResonantColour>
inline void HiHat<MetallicNoise, VCA, kResonantColour>::Render(bool sustain, bool trigger, float accent, float f0, float tone,
                                                        float decay, float noisiness, float* temp_1, float* temp_2,
                                                        float* out, size_t size, dspkit::Random& random) {
    const float envelope_decay = decay > 0.5f ? 1.0f - 0.003f * dspkit::SemitonesToRatio(-84.0f * decay)
                                              : 1.0f - 0.0025f * dspkit::SemitonesToRatio(-36.0f * decay);
    if (trigger) envelope_ = (0.3f + 0.7f * accent) * (1.5f + 0.5f * (1.0f - decay));

    metallic_noise_.Render(2.0f * f0, temp_1, temp_2, out, size);

    const float colour = std::min(dspkit::SemitonesToRatio(72.0f * tone) * 0.003125f, 0.33333334f);
    const float g = AccurateTangent(colour);
    noise_coloration_svf_.set_g_r(g, kResonantColour ? 1.0f / (3.0f + 6.0f * tone) : 1.0f);
    for (size_t i = 0; i < size; ++i) out[i] = noise_coloration_svf_.BandPass(out[i]);

    const float n2 = noisiness * noisiness;
    const float clock = std::min((16.0f + 16.0f * (1.0f - n2)) * f0, 0.5f);
    for (size_t i = 0; i < size; ++i) {
        noise_clock_ += clock;
        if (noise_clock_ >= 1.0f) {
            noise_clock_ -= 1.0f;
            noise_sample_ = random.GetFloat() - 0.5f;
        }
        out[i] += n2 * (noise_sample_ - out[i]);
    }

    BlockRamp sustain_gain(&sustain_gain_, accent * decay, size);
    const VCA vca;
    for (size_t i = 0; i < size; ++i) {
        envelope_ *= envelope_decay;
        const float gain = sustain_gain.Next();
        out[i] = vca(sustain ? gain : envelope_, out[i]);
    }

    hpf_.set_g_r(g, 2.0f);
    for (size_t i = 0; i < size; ++i) out[i] = hpf_.HighPass(out[i]);
}


}  // namespace mosc
