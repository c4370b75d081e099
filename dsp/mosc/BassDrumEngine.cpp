/*
 * Renders two kick drum models from the same trigger, accent and pitch, one into out and the other
 * into aux. BassDrumEngine::Render maps the controls, runs the analog model, overdrives its block
 * in place, and then runs the synthetic model. Each model works sample by sample: a trigger
 * reloads pulses and envelopes, these drive pitch and level, and a one-pole tone filter finishes
 * the sample. Filter and envelope state carries over between blocks, so Init must run before a
 * fresh start.
 */
#include "dsp/mosc/BassDrumEngine.h"

#include <algorithm>
#include <cmath>

#include "dsp/mosc/PitchTables.h"

namespace mosc {

// ---------------------------------------------------------------- analog

void AnalogBassDrum::Init() {
    pulse_ = StrikePulse{};
    fm_pulse_remaining_samples_ = 0;
    pulse_lp_ = fm_pulse_lp_ = retrig_pulse_ = lp_out_ = tone_lp_ = sustain_gain_ = 0.0f;
    resonator_.Init();
    oscillator_.Init();
}

void AnalogBassDrum::Render(bool sustain, bool trigger, float accent, float f0, float tone, float decay,
                            float attack_fm_amount, float self_fm_amount, float* out, size_t size) {
    // Keeps the division by f0 in the resonator input finite.
    f0 = std::max(f0, 1e-6f);
    const float r = 1.0f / (1.0f + 1500.0f * dspkit::SemitonesToRatio(80.0f * decay) * f0);
    // Tone spans 108 semitones, a factor of 512, so the coefficient runs from 4 f0 to 2048 f0. The
    // cap at 1, where the filter passes its input unchanged, keeps it stable.
    const float tone_k = std::min(4.0f * f0 * dspkit::SemitonesToRatio(108.0f * tone), 1.0f);
    if (trigger) {
        pulse_.Trigger(kPulseSamples, 3.0f + 7.0f * accent);
        fm_pulse_remaining_samples_ = kFmPulseSamples;
        // Self-modulation reads this value, so clearing it stops the previous hit's output from
        // bending the first sample of the new one.
        lp_out_ = 0.0f;
    }
    BlockRamp sustain_gain(&sustain_gain_, accent * decay, size);
    for (size_t i = 0; i < size; ++i) {
        const float pulse = pulse_.Next(0.8958333f);
        pulse_lp_ += 0.20833333f * ((sustain ? 0.0f : pulse) - pulse_lp_);
        // Subtracting the smoothed pulse leaves mostly its edges; the extra 0.044 lets a little of
        // the held level through.
        const float punch = SoftenNegative(pulse + 0.044f * pulse - pulse_lp_);

        float gate = 0.0f;
        if (fm_pulse_remaining_samples_ > 0) {
            --fm_pulse_remaining_samples_;
            gate = 1.0f;
            // The last gate sample sets -0.8, which the resonator input turns into a second push
            // of -0.2 * -0.8 = +0.16. It then fades with a time constant of about 2400 samples.
            retrig_pulse_ = fm_pulse_remaining_samples_ ? 0.0f : -0.8f;
        } else {
            retrig_pulse_ *= 0.9995833f;
        }
        fm_pulse_lp_ += 0.20833333f * ((sustain ? 0.0f : gate) - fm_pulse_lp_);

        // lp_out_ still holds the previous sample's low-pass output, which gives the feedback loop
        // its one-sample delay.
        const float self_fm = SoftenNegative(10.0f * lp_out_ - 1.0f);
        const float f = Clamp(f0 * (1.0f + 1.7f * attack_fm_amount * fm_pulse_lp_ + 0.08f * self_fm_amount * (self_fm + 0.7f)),
                              0.0f, 0.4f);
        const float gain = sustain_gain.Next();
        float band_pass, low_pass;
        if (sustain) {
            float s, c;
            oscillator_.Next(f, s, c);
            band_pass = gain * s;
            low_pass = gain * c;
        } else {
            resonator_.set_g_r(FastTangent(f), r);
            // Scaling by 0.001 / f0 drives low notes harder: the factor is 1 at f0 = 0.001 and 0.5
            // at 0.002.
            const SvfOutputs o = resonator_.Process((punch - 0.2f * retrig_pulse_) * 0.001f / f0);
            band_pass = o.bp;
            low_pass = o.lp;
        }
        lp_out_ = low_pass;
        tone_lp_ += tone_k * (band_pass + 0.08f * (tone + 0.25f) * punch - tone_lp_);
        out[i] = tone_lp_;
    }
}

// ---------------------------------------------------------------- synthetic

void SyntheticBassDrum::Click::Init() {
    lp_ = hp_ = 0.0f;
    filter_.Init();
    filter_.set_g_r(0.33935836f, 0.5f);
}

float SyntheticBassDrum::Click::Process(float in) {
    // Rising input closes half the gap per sample, falling input a tenth. The slower hp_ then
    // follows, so a constant input decays to no click.
    lp_ += (in > lp_ ? 0.5f : 0.1f) * (in - lp_);
    hp_ += 0.04f * (lp_ - hp_);
    return filter_.LowPass(lp_ - hp_);
}

float SyntheticBassDrum::AttackNoise::Process(dspkit::Random& random) {
    lp_ += 0.05f * (random.GetFloat() - lp_);
    hp_ += 0.005f * (lp_ - hp_);
    // Subtracting the slower average removes the noise's constant offset as well as its lowest
    // frequencies.
    return lp_ - hp_;
}

void SyntheticBassDrum::Init() {
    f0_ = phase_ = phase_noise_ = fm_ = fm_lp_ = 0.0f;
    body_env_ = body_env_lp_ = transient_env_ = transient_env_lp_ = 0.0f;
    sustain_gain_ = tone_lp_ = 0.0f;
    click_.Init();
    noise_ = AttackNoise{};
    body_env_pulse_width_ = fm_pulse_width_ = 0;
}

namespace {

// The body's wave: a sine that dirtiness bends towards a soft triangle, with a DC offset that
// the shaper below turns into asymmetry.
float BodyShape(float x, float n) {
    const float s = Sine(x + 0.75f);
    const float t = SoftClip(4.0f * std::min(x, 1.0f - x) - 1.0f);
    return t + (1.0f - n) * (s - t) - 0.6f;
}

float Fraction(float x) { return x - std::floor(x); }

}  // namespace

void SyntheticBassDrum::Render(bool sustain, bool trigger, float accent, float f0, float tone, float decay,
                               float dirtiness, float fm_envelope_amount, float fm_envelope_decay, float* out,
                               size_t size, dspkit::Random& random) {
    // The body loses 1/960 of its level per sample at decay 0. At decay 1 the -60 semitones divide
    // that by 32, giving a time constant of 30720 samples.
    const float body_decay = 1.0f - 0.0010416667f * dspkit::SemitonesToRatio(-60.0f * decay * decay);
    const float tone_k = std::min(4.0f * f0 * dspkit::SemitonesToRatio(108.0f * tone), 1.0f);
    // Dirtiness fades with pitch and is gone once f0 reaches 0.125.
    const float n = std::max(1.0f - 8.0f * f0, 0.0f) * dirtiness;
    // The time constant of the pitch envelope runs from 384 samples to 1920 at full
    // fm_envelope_decay.
    const float fm_decay = 1.0f - 1.0f / (384.0f * (1.0f + 4.0f * fm_envelope_decay * fm_envelope_decay));
    if (trigger) {
        fm_ = 1.0f;
        body_env_ = transient_env_ = 0.3f + 0.7f * accent;
        body_env_pulse_width_ = kBodyPulseSamples;
        fm_pulse_width_ = kFmPulseSamples;
    }
    BlockRamp frequency(&f0_, f0, size);
    BlockRamp sustain_gain(&sustain_gain_, accent * decay * decay, size);
    for (size_t i = 0; i < size; ++i) {
        phase_noise_ += 0.002f * (random.GetFloat() - 0.5f - phase_noise_);
        const float f = frequency.Next();
        float y;
        if (sustain) {
            phase_ = Fraction(phase_ + f);
            const float gain = sustain_gain.Next();
            const float b = BodyShape(Fraction(phase_ + n * phase_noise_), n) * gain;
            // The offset of 0.3 partly recentres the asymmetric wave. With gain 1 and n = 0, b
            // swings between -1.6 and 0.4, the shaper gives -1.33 and 0.5, and y ends up between
            // 1.03 and -0.8.
            y = -(0.3f * gain + 3.0f * b / (std::fabs(b) + 2.0f));
        } else {
            if (fm_pulse_width_ > 0) {
                --fm_pulse_width_;
                // Every hit starts from the same phase. fm_ does not decay during this rest, so
                // fm_lp_ has time to rise close to 1 before the pitch sweep begins.
                phase_ = 0.25f;
            } else {
                fm_ *= fm_decay;
                // At full amount the sweep starts near 4.5 times f; the cap limits the step to
                // half a cycle per sample.
                phase_ = Fraction(phase_ + std::min(f * (1.0f + 3.5f * fm_envelope_amount * fm_lp_), 0.5f));
            }
            float click_input;
            if (body_env_pulse_width_ > 0) {
                --body_env_pulse_width_;
                // The input is 0 for 47 samples, then returns to 1 and stays there. That gap lets
                // the click's follower fall to under 1 % of its level, so each hit gets a full
                // step.
                click_input = body_env_pulse_width_ == 0 ? 1.0f : 0.0f;
            } else {
                body_env_ *= body_decay;
                transient_env_ *= 0.99583334f;
                click_input = 1.0f;
            }
            // Smoothing the envelopes rounds off the jump that a trigger writes into them.
            body_env_lp_ += 0.1f * (body_env_ - body_env_lp_);
            transient_env_lp_ += 0.1f * (transient_env_ - transient_env_lp_);
            fm_lp_ += 0.1f * (fm_ - fm_lp_);
            const float click = click_.Process(click_input);
            const float noise = noise_.Process(random);
            const float b = BodyShape(Fraction(phase_ + n * phase_noise_), n) * body_env_lp_;
            y = -tone * (click + noise) * transient_env_lp_ - (0.3f * body_env_lp_ + 3.0f * b / (std::fabs(b) + 2.0f));
        }
        tone_lp_ += tone_k * (y - tone_lp_);
        out[i] = tone_lp_;
    }
}

// ---------------------------------------------------------------- overdrive

void Overdrive::Process(float drive, float* in_out, size_t size) {
    const float d = drive;
    const float d3 = d * d * d;
    // The gain climbs steeply near the top: drive 0.5 gives 0.375, drive 1 gives 24.
    const float pre = 0.5f * d - 0.5f * d3 + 24.0f * d3 * d3 * d;
    // Make-up gain is the inverse of the limiter's output at a reference level, which moves from
    // 0.33 at no drive to pre itself at full drive. There, an input of 1 comes out at 1.
    const float post = 1.0f / SoftLimit(0.33f + d * (2.0f - d) * (pre - 0.33f));
    BlockRamp pre_gain(&pre_gain_, pre, size);
    BlockRamp post_gain(&post_gain_, post, size);
    for (size_t i = 0; i < size; ++i) {
        const float g = pre_gain.Next();
        in_out[i] = post_gain.Next() * SoftLimit(g * in_out[i]);
    }
}

// ---------------------------------------------------------------- engine

void BassDrumEngine::Init(dspkit::BufferAllocator* /*allocator*/) {
    analog_bass_drum_.Init();
    synthetic_bass_drum_.Init();
    overdrive_.Init();
}

void BassDrumEngine::Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                            bool* /*already_enveloped*/) {
    const bool sustain = parameters.trigger & kTriggerUnpatched;
    const bool trigger = parameters.trigger & kTriggerRisingEdge;
    const float f0 = NoteToFrequency(parameters.note);
    const float h = parameters.harmonics;
    // Harmonics brings in the analog model's effects in turn: attack FM up to 0.25, self FM from
    // 0.25 to 0.5, then extra drive. At 0.375 they stand at 1, 0.5 and the base drive of 0.5.
    analog_bass_drum_.Render(sustain, trigger, parameters.accent, f0, parameters.timbre, parameters.morph,
                             std::min(4.0f * h, 1.0f), Clamp(4.0f * h - 1.0f, 0.0f, 1.0f), out, size);
    // The extra drive shrinks as pitch rises and vanishes from f0 = 1/16 upwards.
    overdrive_.Process(0.5f + 0.5f * std::max(2.0f * h - 1.0f, 0.0f) * std::max(1.0f - 16.0f * f0, 0.0f), out, size);
    const float dirtiness = sustain ? h : 0.4f - 0.25f * parameters.morph * parameters.morph;
    // The lower half of harmonics sets the depth of the pitch sweep, the upper half lengthens it.
    synthetic_bass_drum_.Render(sustain, trigger, parameters.accent, f0, parameters.timbre, parameters.morph, dirtiness,
                                std::min(2.0f * h, 1.0f), std::max(2.0f * h - 1.0f, 0.0f), aux, size, random());
}

}  // namespace mosc
