/*
 * Filters two streams of clocked noise into a main and an auxiliary output. Each stream holds a
 * random value until its clock phase wraps, smoothing the step over two samples. The engine writes
 * the first stream into aux and the second into its temp buffer, then replaces aux sample by
 * sample with the band-passed mix. Filter settings ramp across the block from the last one's
 * values, so control changes do not cause steps.
 */
#include "dsp/mosc/NoiseEngine.h"

#include <algorithm>
#include <cmath>

#include "dsp/mosc/DspUtil.h"
#include "dsp/mosc/PitchTables.h"

namespace mosc {

void ClockedNoise::Init() {
    phase_ = sample_ = next_sample_ = 0.0f;
    frequency_ = 0.001f;
}

void ClockedNoise::Render(bool sync, float frequency, float* out, size_t size, dspkit::Random& random) {
    // A full phase makes the first sample wrap at once, so a new value is drawn on the trigger.
    if (sync) phase_ = 1.0f;
    BlockRamp f(&frequency_, Clamp(frequency, 0.0f, 1.0f), size);
    float next_sample = next_sample_;
    for (size_t i = 0; i < size; ++i) {
        const float freq = f.Next();
        float this_sample = next_sample;
        next_sample = 0.0f;
        // Drawn on every sample, not just at clock ticks, because the crossfade below needs plain
        // white noise.
        const float raw = random.GetSample();
        phase_ += freq;
        if (phase_ >= 1.0f) {
            // Removes the whole part rather than 1, since a sync at frequency 1 brings the phase
            // to 2.
            phase_ -= static_cast<float>(static_cast<int>(phase_));
            const float ago = freq > 0.0f ? std::min(phase_ / freq, 0.999999f) : 0.0f;
            const float jump = raw - sample_;
            this_sample += jump * BlepThis(ago);
            next_sample += jump * BlepNext(ago);
            sample_ = raw;
        }
        next_sample += sample_;
        // Held noise only up to 0.25, an even mix at 0.375, white noise from 0.5 upwards.
        const float crossfade = Clamp(4.0f * (freq - 0.25f), 0.0f, 1.0f);
        out[i] = this_sample + crossfade * (raw - this_sample);
    }
    next_sample_ = next_sample;
}

void NoiseEngine::Init(dspkit::BufferAllocator* allocator) {
    for (ClockedNoise& n : clocked_noise_) n.Init();
    lp_hp_filter_.Init();
    for (Svf& f : bp_filter_) f.Init();
    previous_f0_ = previous_f1_ = previous_q_ = previous_mode_ = 0.0f;
    temp_buffer_ = allocator->Allocate<float>(kMaxBlockSize);
    if (!temp_buffer_) temp_buffer_ = fallback_buffer_;
}

void NoiseEngine::Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                         bool* /*already_enveloped*/) {
    const float f0 = NoteToFrequency(parameters.note);
    // Harmonics at 0.5 puts both bands on the same note; 0 and 1 move the second by 24 semitones
    // down or up.
    const float f1 = NoteToFrequency(parameters.note + 48.0f * parameters.harmonics - 24.0f);
    const float lowest = parameters.trigger & kTriggerUnpatched ? 0.0f : -24.0f;
    const float clock = NoteToFrequency(lowest + (128.0f - lowest) * parameters.timbre);
    // Morph 0 gives 0.5, 0.5 gives 16 and 1 gives 512.
    const float q = 0.5f * dspkit::SemitonesToRatio(120.0f * parameters.morph);
    const bool sync = parameters.trigger & kTriggerRisingEdge;
    clocked_noise_[0].Render(sync, clock, aux, size, random());
    // The second clock is shifted by the same ratio as its band, so both streams relate to their
    // filters alike.
    clocked_noise_[1].Render(sync, clock * f1 / f0, temp_buffer_, size, random());

    BlockRamp f0_ramp(&previous_f0_, f0, size);
    BlockRamp f1_ramp(&previous_f1_, f1, size);
    BlockRamp q_ramp(&previous_q_, q, size);
    BlockRamp mode_ramp(&previous_mode_, parameters.harmonics, size);
    for (size_t i = 0; i < size; ++i) {
        const float fa = f0_ramp.Next();
        const float fb = f1_ramp.Next();
        const float resonance = q_ramp.Next();
        const float mode = mode_ramp.Next();
        const float r = 1.0f / resonance;
        const float ga = AccurateTangent(fa);
        lp_hp_filter_.set_g_r(ga, r);
        bp_filter_[0].set_g_r(ga, r);
        bp_filter_[1].set_g_r(AccurateTangent(fb), r);
        // Keeps the level steady as resonance and frequency narrow the band.
        const float gain = 1.0f / std::sqrt((resonance + 0.5f) * 40.0f * fa);

        const float input = gain * aux[i];
        const SvfOutputs y = lp_hp_filter_.Process(input);
        const float k = 1.0f - 2.0f * mode;
        // Mode 0 is pure low-pass, 0.5 pure band-pass and 1 inverted high-pass; 0.25 takes half
        // low-pass and half band-pass.
        out[i] = std::max(k, 0.0f) * y.lp + std::min(k, 0.0f) * y.hp + (1.0f - 2.0f * std::fabs(mode - 0.5f)) * y.bp;
        // Must follow the read of aux[i] above, as it overwrites the noise stored there.
        aux[i] = bp_filter_[0].BandPass(input) + bp_filter_[1].BandPass(gain * temp_buffer_[i]);
    }
}

}  // namespace mosc
