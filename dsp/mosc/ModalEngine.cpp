/*
 * Strikes or continuously excites a bank of tuned band-pass modes. The engine smooths harmonics
 * and hands its controls to the voice, which writes an excitation into the temp buffer, low-passes
 * it in place, adds it to aux and feeds it to the resonator, which adds its response to out.
 * Because both outputs are added to, the engine clears them first. Filter states persist between
 * blocks, so a strike rings on after the block that triggered it.
 */
#include "dsp/mosc/ModalEngine.h"

#include <algorithm>
#include <cmath>

#include "dsp/mosc/PitchTables.h"
#include "dsp/mosc/ResonatorTables.h"

namespace mosc {

// ---------------------------------------------------------------- resonator

void Resonator::Init(float position, int resolution) {
    resolution_ = std::clamp(resolution, 0, kMaxModes);
    // 2 cos(2 pi position) by a parabola per half cycle, then the cosines of the multiples by
    // the recurrence y(i + 1) = b y(i) - y(i - 1).
    float x = position - 0.25f;
    // The offset by a quarter cycle puts the zero of the cosine at x = 0. Position 0.015 gives x =
    // 0.235 and b of about 1.993, close to the true 1.991.
    float a = -16.0f;
    if (x < 0.0f) {
        x = -x;
        a = 16.0f;
    } else if (x > 0.5f) {
        x -= 0.5f;
        a = 16.0f;
    }
    const float b = a * x * (1.0f - 2.0f * x);
    // These are half the cosines of the steps -1 and 0, which start the recurrence. The weights
    // then lie between 0 and 0.25, and the first mode always gets 0.25.
    float previous = 0.25f * b;
    float current = 0.5f;
    for (int i = 0; i < kMaxModes; ++i) {
        mode_amplitude_[i] = (current + 0.5f) * 0.25f;
        const float next = b * current - previous;
        previous = current;
        current = next;
    }
    for (auto& f : mode_filters_) f.Init();
}

Resonator::Modes Resonator::ComputeModes(float f0, float structure, float brightness, float damping) const {
    const float* stiffness_table = lut_stiffness();
    float stiffness = InterpolateLinear(stiffness_table, Clamp(structure, 0.0f, 1.0f) * 63.999f);
    const float stiffness_decay = stiffness < 0.0f ? 0.93f : 0.98f;
    // This divisor is the stretch the third mode will have in the loop below, so that mode stays
    // at three times the requested f0 unless it hits the cap. With stiffness 0.1 the divisor is
    // 1.198 and the first mode drops to about 0.835 f0.
    f0 /= 1.0f + stiffness + stiffness * stiffness_decay;

    const float b = (1.0f - 0.3f * structure) * brightness * (1.0f - 0.3f * damping);
    // The factor by which q shrinks from mode to mode. With b at 1 it is 1 and high modes keep
    // their q; with b at 0 it is 0.15 and they die away quickly.
    const float loss = 0.15f + 0.85f * b * (2.0f - b);
    const float q_scale = dspkit::SemitonesToRatio(79.7f * damping);
    // A higher damping value means a longer ring: q starts at 500 for 0 and reaches about 5
    // million for 1.
    float q = 500.0f * q_scale * q_scale;

    Modes modes;
    modes.count = resolution_;
    float stretch = 1.0f;
    for (int i = 0; i < resolution_; ++i) {
        const float f = std::min(stretch * static_cast<float>(i + 1) * f0, 0.499f);
        modes.frequency[i] = f;
        // Q grows with frequency, so apart from the loss the modes ring for about the same time.
        // The added 1 keeps the later division by q finite.
        modes.q[i] = 1.0f + f * q;
        // A mode near the top of the band is faded out, so none rings at the limit.
        modes.gain[i] = mode_amplitude_[i] * (1.0f - 2.0f * f);
        stretch += stiffness;
        stiffness *= stiffness_decay;
        q *= loss;
    }
    return modes;
}

void Resonator::Process(float f0, float structure, float brightness, float damping, const float* in, float* out,
                        size_t size) {
    const Modes modes = ComputeModes(f0, structure, brightness, damping);
    // Only full groups of four are run: a resolution of 10 sounds 8 modes.
    for (int group = 0; group * 4 + 3 < modes.count; ++group) {
        float g[4], r[4], gain[4];
        for (int k = 0; k < 4; ++k) {
            const int m = group * 4 + k;
            g[k] = ThreeTermTangent(modes.frequency[m]);
            r[k] = 1.0f / modes.q[m];
            gain[k] = modes.gain[m];
        }
        mode_filters_[group].ProcessBandPass(g, r, gain, in, out, size);
    }
}

// ---------------------------------------------------------------- voice

void ModalVoice::Init() {
    excitation_filter_.Init();
    resonator_.Init(0.015f, Resonator::kMaxModes);
}

void ModalVoice::Render(bool sustain, bool trigger, float accent, float f0, float structure, float brightness,
                        float damping, float* temp, float* out, float* aux, size_t size, dspkit::Random& random) {
    // A harder strike is brighter and rings longer.
    const float b = brightness + 0.25f * accent * (1.0f - brightness);
    const float d = damping + 0.25f * accent * (1.0f - damping);

    const float range = sustain ? 36.0f : 60.0f;
    // Brightness moves the cut-off by 30 semitones either way around 2 f0 for a strike, and by 18
    // around 4 f0 when sustaining.
    const float cutoff =
        std::min((sustain ? 4.0f : 2.0f) * f0 * dspkit::SemitonesToRatio(range * (b * (2.0f - b) - 0.5f)), 0.499f);
    const float q = sustain ? 0.7f : 1.5f;

    if (sustain) {
        // Sparse impulses of random height: a bowed or blown texture.
        const float density = 5e-5f + 0.99995f * brightness * brightness * brightness * brightness;
        // Denser impulses are scaled down, from almost 4 when sparse to 1 when every sample fires.
        // At brightness 0.5 about one sample in 16 is an impulse.
        const float scale = (4.0f - 3.0f * density) * accent;
        for (size_t i = 0; i < size; ++i) {
            const float r = random.GetFloat();
            temp[i] = scale * (r < density ? r / density : 0.0f);
        }
    } else {
        // The buffer still holds the last block's excitation; without clearing, it would strike
        // the modes again.
        std::fill(temp, temp + size, 0.0f);
        // The exciter filter passes a share of the impulse that grows with its cut-off; the
        // division keeps the strike's level independent of it.
        if (trigger && size > 0)
            temp[0] = (0.12f + 0.08f * accent) * (1.0f - 0.5f * d) * dspkit::SemitonesToRatio(24.0f * cutoff * cutoff) /
                      cutoff;
    }
    excitation_filter_.ProcessLowPass(ThreeTermTangent(cutoff), 1.0f / q, temp, size);
    for (size_t i = 0; i < size; ++i) aux[i] += temp[i];
    resonator_.Process(f0, structure, b, d, temp, out, size);
}

// ---------------------------------------------------------------- engine

void ModalEngine::Init(dspkit::BufferAllocator* allocator) {
    temp_buffer_ = allocator->Allocate<float>(kMaxBlockSize);
    // Allocation may yield null; the member buffer has the same length, so Render takes at most
    // kMaxBlockSize samples either way.
    if (!temp_buffer_) temp_buffer_ = fallback_buffer_;
    harmonics_lp_ = 0.0f;
    Reset();
}

void ModalEngine::Reset() { voice_.Init(); }

void ModalEngine::Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                         bool* /*already_enveloped*/) {
    std::fill(out, out + size, 0.0f);
    std::fill(aux, aux + size, 0.0f);
    // Moves 1% of the way per call, not per sample, so a step is about 63% done after 100 blocks.
    // Reset leaves this value alone, so the structure does not jump.
    harmonics_lp_ += 0.01f * (parameters.harmonics - harmonics_lp_);
    voice_.Render(parameters.trigger & kTriggerUnpatched, parameters.trigger & kTriggerRisingEdge, parameters.accent,
                  NoteToFrequency(parameters.note), harmonics_lp_, parameters.timbre, parameters.morph, temp_buffer_,
                  out, aux, size, random());
}

}  // namespace mosc
