/*
 * Clears both buffers, lets each particle add its impulses to aux and its ringing to out, then
 * low-passes and diffuses out alone. The particles draw in turn from one generator, so changing
 * their order or number of draws changes what a seeded voice plays. Filter state and pre-gain
 * carry over from block to block, so a ring outlasts the block that struck it.
 */
#include "dsp/mosc/ParticleEngine.h"

#include <algorithm>
#include <cmath>

#include "dsp/mosc/DspUtil.h"
#include "dsp/mosc/PitchTables.h"

namespace mosc {

void Particle::Init() {
    pre_gain_ = 0.0f;
    filter_.Init();
}

void Particle::Render(bool sync, float density, float gain, float frequency, float spread, float q, float* out,
                      float* aux, size_t size, dspkit::Random& random) {
    // Sync makes the first sample fire at height density x gain = 1. Otherwise a sample fires with
    // probability density, and its height is spread evenly over 0..1.
    float threshold = sync ? density : random.GetFloat();
    bool retuned = false;
    for (size_t i = 0; i < size; ++i) {
        float impulse = 0.0f;
        if (density >= threshold) {
            impulse = threshold * gain;
            // Only the first impulse of a block retunes; without one, the old pitch rings on.
            if (!retuned) {
                retuned = true;
                const float u = random.GetFloat() * 2.0f - 1.0f;
                const float f = std::min(frequency * dspkit::SemitonesToRatio(u * spread), 0.25f);
                pre_gain_ = 0.5f / std::sqrt(std::sqrt(density) * f * q);
                filter_.set_g_r(FastTangent(f), 1.0f / q);
            }
        }
        aux[i] += impulse;
        out[i] += filter_.BandPass(impulse * pre_gain_);
        threshold = random.GetFloat();
    }
}

float ParticleEngine::Density(float timbre) {
    // Timbre 0 gives f = 0.00545, about one impulse in 200,000 samples per particle; timbre 1
    // gives about one in 50.
    const float f = NoteToFrequency(60.0f + 72.0f * timbre * timbre);
    return f * f * (1.0f / 6.0f);
}

void ParticleEngine::Init(dspkit::BufferAllocator* allocator) {
    for (Particle& p : particle_) p.Init();
    diffuser_.Init(allocator->Allocate<int16_t>(Diffuser::kCells));
    post_filter_.Init();
}

void ParticleEngine::Reset() { diffuser_.Clear(); }

void ParticleEngine::Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                            bool* /*already_enveloped*/) {
    const float f0 = NoteToFrequency(parameters.note);
    const float density = Density(parameters.timbre);
    const float gain = 1.0f / density;
    const float spread = 48.0f * parameters.harmonics * parameters.harmonics;
    // Up to morph 0.5 q stays at 1.5; morph 1 gives a ratio of 32 and q = 1024.5.
    const float resonance = dspkit::SemitonesToRatio(120.0f * std::max(parameters.morph - 0.5f, 0.0f));
    const float q = 0.5f + resonance * resonance;
    const bool sync = parameters.trigger & kTriggerRisingEdge;

    std::fill(out, out + size, 0.0f);
    std::fill(aux, aux + size, 0.0f);
    for (Particle& p : particle_) p.Render(sync, density, gain, f0, spread, q, out, aux, size, random());

    post_filter_.set_g_r(FastTangent(std::min(f0, 0.49f)), 2.0f);
    for (size_t i = 0; i < size; ++i) out[i] = post_filter_.LowPass(out[i]);

    const float d = parameters.morph < 0.5f ? (1.0f - 2.0f * parameters.morph) * (1.0f - 2.0f * parameters.morph) : 0.0f;
    diffuser_.Process(0.8f * d * d, 0.5f * d + 0.25f, out, size);
}

}  // namespace mosc
