/*
 * Builds a swarm by adding eight voices into cleared out and aux buffers. Once per block each
 * voice advances its grain envelope, reads a pitch offset and a level from it, and drives a
 * sawtooth into out and a sine into aux. Both oscillators share that frequency and gain and ramp
 * towards them across the block. The voices run in index order and draw from one random generator,
 * so their order shapes the random sequence.
 */
#include "dsp/mosc/SwarmEngine.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "dsp/mosc/DspUtil.h"
#include "dsp/mosc/PitchTables.h"
#include "dsp/mosc/SineTable.h"

namespace mosc {

void GrainEnvelope::Init() {
    from_ = 0.0f;
    interval_ = 1.0f;
    phase_ = 1.0f;
    fm_ = 0.0f;
    amplitude_ = 0.5f;
    previous_size_ratio_ = 0.0f;
    filter_coefficient_ = 0.0f;
}

void GrainEnvelope::StartGrain(float previous_fm, bool burst_mode, dspkit::Random& random) {
    // The old target becomes the new start, so consecutive glides join without a pitch jump.
    from_ += interval_;
    interval_ = random.GetFloat() - from_;
    const float r = random.GetFloat();
    // In burst mode each grain scales the previous rate by 0.8 + 0.2 * r, so a burst slows down as
    // it goes. A rate of 0, as set by Init, stays 0 there until a trigger passes in 16.
    fm_ = burst_mode ? previous_fm * (0.8f + 0.2f * r) : 0.5f + 1.5f * r;
}

void GrainEnvelope::Step(float density, bool burst_mode, bool start_burst, float size_ratio,
                         dspkit::Random& random) {
    if (start_burst) {
        // Half way through the phase is the peak of the window, so a trigger sounds at once.
        phase_ = 0.5f;
        StartGrain(16.0f, burst_mode, random);
    } else {
        phase_ += density * fm_;
        if (phase_ >= 1.0f) {
            // Drops every whole cycle: a dense setting may pass several in one block, yet one
            // grain starts.
            phase_ -= static_cast<float>(static_cast<int>(phase_));
            StartGrain(fm_, burst_mode, random);
        }
    }

    float window;
    if (size_ratio >= 1.0f) {
        // With size_ratio 4 the window is open for phases 0.25 to 0.75, and p = 0 gives Sine(1.25)
        // = 1, the full level.
        const float p = Clamp((phase_ - 0.5f) * size_ratio, -1.0f, 1.0f);
        window = (1.0f + Sine(0.5f * p + 1.25f)) * 0.5f;
        if (previous_size_ratio_ < 1.0f) filter_coefficient_ = 0.5f;
    } else {
        window = 1.0f;
        if (previous_size_ratio_ >= 1.0f) filter_coefficient_ = 0.5f;
    }
    // Crossing ratio 1 swaps the window for a constant 1. The coefficient then restarts at 0.5, so
    // the follower begins at a rate of 0.025 and recovers towards 0.5, which smooths the swap.
    filter_coefficient_ *= 0.95f;
    amplitude_ += (0.5f - filter_coefficient_) * (window - amplitude_);
    previous_size_ratio_ = size_ratio;
}

float GrainEnvelope::frequency_modulation(float size_ratio) const {
    return size_ratio < 1.0f ? 2.0f * (from_ + interval_ * phase_) - 1.0f : from_;
}

void AdditiveSawOscillator::Init() {
    phase_ = next_sample_ = 0.0f;
    frequency_ = 0.01f;
    gain_ = 0.0f;
}

void AdditiveSawOscillator::Render(float frequency, float gain, float* out, size_t size) {
    BlockRamp f(&frequency_, std::min(frequency, 0.25f), size);
    BlockRamp g(&gain_, gain, size);
    float next_sample = next_sample_;
    for (size_t i = 0; i < size; ++i) {
        const float freq = f.Next();
        const float level = g.Next();
        float this_sample = next_sample;
        next_sample = 0.0f;
        phase_ += freq;
        if (phase_ >= 1.0f) {
            phase_ -= 1.0f;
            // Time since the wrap in samples: at freq 0.1, a phase of 0.03 left after the wrap
            // means 0.3 samples ago.
            const float ago = freq > 0.0f ? std::min(phase_ / freq, 0.999999f) : 0.0f;
            this_sample -= BlepThis(ago);
            next_sample -= BlepNext(ago);
        }
        next_sample += phase_;
        out[i] += (2.0f * this_sample - 1.0f) * level;
    }
    next_sample_ = next_sample;
}

void FastSineOscillator::Init() {
    x_ = 1.0f;
    y_ = 0.0f;
    epsilon_ = 0.0f;
    amplitude_ = 0.0f;
}

void FastSineOscillator::Render(float frequency, float gain, float* out, size_t size) {
    float epsilon_target, amplitude_target;
    if (frequency >= 0.25f) {
        const float a = 3.1415927f * 0.25f;
        epsilon_target = a * (2.0f - 0.32f * a * a);
        amplitude_target = 0.0f;
    } else {
        const float a = 3.1415927f * frequency;
        // Approximates 2 * sin(a), the rotation step. The gain fades linearly to 0 at 0.25, where
        // the step is held, so high voices vanish without a click.
        epsilon_target = a * (2.0f - 0.32f * a * a);
        amplitude_target = (1.0f - 4.0f * frequency) * gain;
    }
    // Rounding makes the vector's length drift; pull it back when it has strayed.
    const float norm = x_ * x_ + y_ * y_;
    if (norm <= 0.5f || norm >= 2.0f) {
        if (norm > 0.0f) {
            float r = std::bit_cast<float>(UINT32_C(1597463007) - (std::bit_cast<uint32_t>(norm) >> 1));
            r = r * (1.5f - 0.5f * norm * r * r);
            x_ *= r;
            y_ *= r;
        } else {
            x_ = 1.0f;
            y_ = 0.0f;
        }
    }
    BlockRamp e(&epsilon_, epsilon_target, size);
    BlockRamp a(&amplitude_, amplitude_target, size);
    for (size_t i = 0; i < size; ++i) {
        const float eps = e.Next();
        x_ += eps * y_;
        out[i] += x_ * a.Next();
        // Must use the x_ just updated; with the old one the vector would grow on every step.
        y_ -= eps * x_;
    }
}

void SwarmVoice::Init(float rank) {
    rank_ = rank;
    envelope_.Init();
    saw_.Init();
    sine_.Init();
}

void SwarmVoice::Render(float f0, float density, bool burst_mode, bool start_burst, float spread,
                        float size_ratio, float* out, float* aux, size_t size, dspkit::Random& random) {
    envelope_.Step(density, burst_mode, start_burst, size_ratio, random);
    const float m = envelope_.frequency_modulation(size_ratio);
    // The first factor is the grain's random pitch, the second a fixed detuning. The 0.01 keeps
    // ranks -1 and 1 apart: 1.2475 against 1.2525 at full spread.
    const float frequency = f0 * dspkit::SemitonesToRatio(rank_ * m * 48.0f * spread) *
                            (1.0f + 0.25f * spread * rank_ * (rank_ + 0.01f));
    const float gain = envelope_.amplitude() * 0.125f;
    saw_.Render(frequency, gain, out, size);
    sine_.Render(frequency, gain, aux, size);
}

void SwarmEngine::Init(dspkit::BufferAllocator* /*allocator*/) {
    // Ranks run from -1 to 4/3; voice 3 has rank 0 and therefore stays at f0.
    for (int i = 0; i < kNumSwarmVoices; ++i) swarm_voice_[i].Init((static_cast<float>(i) - 3.0f) / 3.0f);
}

void SwarmEngine::Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                         bool* /*already_enveloped*/) {
    const float f0 = NoteToFrequency(parameters.note);
    // Scaled by size because the envelope steps once per block, not once per sample.
    const float density = NoteToFrequency(120.0f * parameters.timbre) * 0.025f * static_cast<float>(size);
    const float spread = parameters.harmonics * parameters.harmonics * parameters.harmonics;
    // Morph 0 gives 0.25 * 128 = 32 and morph 1 gives 0.25; the first voice passes 1, where glides
    // take over, near morph 0.71.
    float size_ratio = 0.25f * dspkit::SemitonesToRatio(84.0f * (1.0f - parameters.morph));
    const bool burst_mode = !(parameters.trigger & kTriggerUnpatched);
    const bool start_burst = parameters.trigger & kTriggerRisingEdge;
    std::fill(out, out + size, 0.0f);
    std::fill(aux, aux + size, 0.0f);
    for (SwarmVoice& voice : swarm_voice_) {
        voice.Render(f0, density, burst_mode, start_burst, spread, size_ratio, out, aux, size, random());
        // Staggers the window widths, so the voices do not all change to glides at the same morph.
        size_ratio *= 0.97f;
    }
}

}  // namespace mosc
