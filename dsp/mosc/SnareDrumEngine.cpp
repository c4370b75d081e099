/*
 * Renders each hit through two independent snare models that take the same pitch, accent, tone,
 * decay and snappy settings. A model works out its coefficients once per block, arms its envelopes
 * if a trigger arrived, then runs the sample loop. Envelopes, phases and filter states live in
 * members, so a hit carries on from block to block, and Init has to come before the first Render.
 * In a sustaining block a ramped gain of accent times decay takes the place of the decaying
 * envelopes.
 */
#include "dsp/mosc/SnareDrumEngine.h"

#include <algorithm>
#include <cmath>

#include "dsp/mosc/PitchTables.h"

namespace mosc {
namespace {

// Ratios of a drum head's first modes to its fundamental.
constexpr float kModeRatios[AnalogSnareDrum::kNumModes] = {1.0f, 2.0f, 3.18f, 4.16f, 5.62f};

// Leaves a dead zone at each end of the control: below about 0.045 the result is exactly 0, above
// about 0.955 exactly 1, and 0.5 still gives 0.5.
float SnappyAmount(float snappy) { return Clamp(1.1f * snappy - 0.05f, 0.0f, 1.0f); }

}  // namespace

// ---------------------------------------------------------------- analog

void AnalogSnareDrum::Init() {
    pulse_ = StrikePulse{};
    pulse_lp_ = noise_envelope_ = sustain_gain_ = 0.0f;
    for (int k = 0; k < kNumModes; ++k) {
        resonator_[k].Init();
        oscillator_[k].Init();
    }
    noise_filter_.Init();
}

void AnalogSnareDrum::Render(bool sustain, bool trigger, float accent, float f0, float tone, float decay, float snappy,
                             float* out, size_t size, dspkit::Random& random) {
    // The cubic runs from 0 to 1 with decay, so the stretch goes from 1 to 128 times (84
    // semitones); decay 0.5 gives 31.5 semitones, about 6.2 times.
    const float decay_stretch = dspkit::SemitonesToRatio(84.0f * decay * (1.0f - decay + decay * decay));
    float frequency[kNumModes];
    for (int k = 0; k < kNumModes; ++k) {
        frequency[k] = std::min(kModeRatios[k] * f0, 0.499f);
        // Damping falls as frequency rises, which keeps a mode's ring about equally long at any
        // pitch. The upper modes get a quarter of the stretch and so die before the fundamental.
        const float r = 1.0f / (1.0f + frequency[k] * 2000.0f * decay_stretch * (k == 0 ? 1.0f : 0.25f));
        resonator_[k].set_g_r(ThreeTermTangent(frequency[k]), r);
    }
    float gain[kNumModes];
    // Both branches give 1.5, 2.15, 0, 0, 0 where they meet at two thirds, so turning tone makes
    // no step. Below that only two modes sound; above it the other three fade in.
    if (tone < 0.666667f) {
        const float t = 1.5f * tone;
        const float g[kNumModes] = {1.5f + 4.5f * (1.0f - t) * (1.0f - t), 0.15f + 2.0f * t, 0.0f, 0.0f, 0.0f};
        std::copy(g, g + kNumModes, gain);
    } else {
        const float t = 3.0f * (tone - 0.666667f);
        const float g[kNumModes] = {1.5f - 0.5f * t, 2.15f - 0.7f * t, t, t * t, t * t * t * t};
        std::copy(g, g + kNumModes, gain);
    }
    // At decay 0 the envelope loses 0.17 percent a sample; at decay 1 and snappy 1 it loses a 32nd
    // of that.
    const float noise_decay = 1.0f - 0.0017f * dspkit::SemitonesToRatio(-(50.0f + 10.0f * snappy) * decay);
    const float snappy_amount = SnappyAmount(snappy);
    const float noise_f = std::min(16.0f * f0, 0.499f);
    noise_filter_.set_g_r(ThreeTermTangent(noise_f), 1.0f / (1.0f + 1.5f * noise_f));
    // A hit restarts the pulse and the noise but leaves the resonators alone, so it adds to
    // whatever still rings.
    if (trigger) {
        pulse_.Trigger(kPulseSamples, 3.0f + 7.0f * accent);
        noise_envelope_ = 2.0f;
    }
    BlockRamp sustain_gain(&sustain_gain_, accent * decay, size);
    const float bleed = (2.0f - snappy) * snappy * 0.1f;
    for (size_t i = 0; i < size; ++i) {
        const float pulse = pulse_.Next(0.7916667f);
        // Subtracting the low-passed pulse keeps mainly its edges. Only the fundamental is struck
        // with this; the upper modes take the raw pulse at a low level.
        pulse_lp_ += 0.75f * (pulse - pulse_lp_);
        const float punch = pulse + 0.006f * pulse - pulse_lp_;
        const float g = sustain_gain.Next();
        float drum = 0.0f;
        for (int k = 0; k < kNumModes; ++k) {
            float value;
            // Sustaining uses plain sines at the mode frequencies. The resonators are not stepped
            // meanwhile and hold their state until the next struck block.
            if (sustain) {
                float s, c;
                oscillator_[k].Next(frequency[k], s, c);
                value = 0.25f * g * s;
            } else {
                const float input = k == 0 ? punch : 0.026f * pulse;
                value = resonator_[k].BandPass(input) + input * bleed;
            }
            drum += gain[k] * value;
        }
        const float r = random.GetSample();
        noise_envelope_ *= noise_decay;
        // The negative half of the noise is cut to zero, and the band-pass then removes the
        // constant offset this leaves.
        const float noise =
            noise_filter_.BandPass(2.0f * snappy_amount * std::max(r, 0.0f) * (sustain ? g : noise_envelope_));
        out[i] = (1.0f - snappy_amount) * SoftLimit(drum) + noise;
    }
}

// ---------------------------------------------------------------- synthetic

void SyntheticSnareDrum::Init() {
    phase_[0] = phase_[1] = 0.0f;
    drum_amplitude_ = snare_amplitude_ = fm_ = sustain_gain_ = 0.0f;
    hold_counter_ = 0;
    drum_lp_.Init();
    snare_hp_.Init();
    snare_lp_.Init();
}

void SyntheticSnareDrum::Render(bool sustain, bool trigger, float accent, float f0, float tone, float decay,
                                float snappy, float* out, size_t size, dspkit::Random& random) {
    const float decay_shape = 72.0f * decay * (1.0f - decay + decay * decay);
    // Snappy shortens the drum's tail here but lengthens the snare's below, so the noise comes to
    // outlast the drum as it is turned up.
    const float drum_decay =
        1.0f - 0.0013888889f * dspkit::SemitonesToRatio(7.0f * snappy - decay_shape - 12.0f * tone * tone);
    const float snare_decay = 1.0f - 0.0020833334f * dspkit::SemitonesToRatio(-60.0f * decay - 7.0f * snappy);
    const float snappy_amount = SnappyAmount(snappy);
    snare_hp_.set_g(ThreeTermTangent(std::min(10.0f * f0, 0.5f)));
    snare_lp_.set_g_r(ThreeTermTangent(std::min(35.0f * f0, 0.5f)), 1.0f / (0.5f + 2.0f * snappy_amount));
    drum_lp_.set_g(ThreeTermTangent(std::min(3.0f * f0, 0.5f)));
    // Falls to 0 at f0 = 0.125, so only low notes with a high tone pass the 0.1 test in the loop.
    // With tone 1, f0 = 0.05 gives a depth of 0.36 and passes; f0 = 0.1 gives 0.04 and does not.
    const float depth_by_pitch = Clamp(8.0f * (0.125f - f0), 0.0f, 1.0f);
    const float fm_depth = tone * tone * depth_by_pitch * depth_by_pitch;
    if (trigger) {
        drum_amplitude_ = snare_amplitude_ = 0.3f + 0.7f * accent;
        fm_ = 1.0f;
        phase_[0] = phase_[1] = 0.0f;
        // The snare keeps its level for 40 to 70 ms at 48 kHz, about 1920 to 3360 samples, while
        // the drum decays at once.
        hold_counter_ = static_cast<int>((0.04f + 0.03f * decay) * 48000.0f);
    }
    BlockRamp sustain_gain(&sustain_gain_, accent * decay, size);
    // An equal-power crossfade: the squares of the two levels add up to 1. The clamp in
    // SnappyAmount keeps both roots real.
    const float drum_level = std::sqrt(1.0f - snappy_amount);
    const float snare_level = std::sqrt(snappy_amount);
    for (size_t i = 0; i < size; ++i) {
        const float g = sustain_gain.Next();
        if (sustain) {
            // Writing the gain into the envelopes lets the decay start from the level then
            // sounding when sustain ends.
            drum_amplitude_ = snare_amplitude_ = g;
            fm_ = 0.0f;
        } else {
            // Below 0.03 the drum fades at half the rate: a long, quiet tail.
            const size_t still_to_render = size - i - 1;
            if (drum_amplitude_ > 0.03f || (still_to_render & 1) == 0) drum_amplitude_ *= drum_decay;
            if (hold_counter_ > 0) {
                --hold_counter_;
            } else {
                snare_amplitude_ *= snare_decay;
            }
            fm_ *= 0.9970238f;
        }
        // At tone 1 a hit starts at five times f0 and falls towards it as fm_ decays, with a time
        // constant of about 336 samples.
        const float f = f0 * (1.0f + 4.0f * tone * tone * fm_);
        const bool upper[2] = {phase_[0] > 0.5f, phase_[1] > 0.5f};
        phase_[0] += f;
        phase_[1] += 1.47f * f;
        if (fm_depth > 0.1f) {
            // The wrap point jitters with where the two phases stand, roughening the tone.
            const float reset = 1.0f + 0.025f * fm_depth * ((upper[0] ? 1.0f : -1.0f) + (upper[1] ? 1.0f : -1.0f));
            for (float& p : phase_)
                if (p >= reset) p = 1.0f - p;
        } else {
            for (float& p : phase_)
                if (p >= 1.0f) p -= 1.0f;
        }
        // Folding the phase at one half makes a triangle from -1.3 to 0.7.
        const float t0 = 4.0f * std::min(phase_[0], 1.0f - phase_[0]) - 1.3f;
        const float t1 = 4.0f * std::min(phase_[1], 1.0f - phase_[1]) - 1.3f;
        const float drum =
            drum_lp_.LowPass(drum_level * drum_amplitude_ * (0.6f * SoftClip(t0) + 0.25f * SoftClip(t1) - 0.1f));
        const float l = snare_lp_.LowPass(random.GetFloat());
        // snare_hp_ runs as a low-pass whose output is subtracted, which leaves the noise between
        // roughly 10 and 35 times f0. Adding fm_ to the envelope gives the hit a short extra
        // burst.
        const float m = snare_hp_.LowPass(l);
        const float snare = (l - m + 0.1f) * (fm_ + snare_amplitude_);
        out[i] = drum + snare_level * snare;
    }
}

// ---------------------------------------------------------------- engine

void SnareDrumEngine::Init(dspkit::BufferAllocator* /*allocator*/) {
    analog_snare_drum_.Init();
    synthetic_snare_drum_.Init();
}

// Timbre serves as tone, morph as decay and harmonics as snappy for both models. already_enveloped
// is left untouched.
void SnareDrumEngine::Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                             bool* /*already_enveloped*/) {
    const bool sustain = parameters.trigger & kTriggerUnpatched;
    const bool trigger = parameters.trigger & kTriggerRisingEdge;
    const float f0 = NoteToFrequency(parameters.note);
    analog_snare_drum_.Render(sustain, trigger, parameters.accent, f0, parameters.timbre, parameters.morph,
                              parameters.harmonics, out, size, random());
    synthetic_snare_drum_.Render(sustain, trigger, parameters.accent, f0, parameters.timbre, parameters.morph,
                                 parameters.harmonics, aux, size, random());
}

}  // namespace mosc
