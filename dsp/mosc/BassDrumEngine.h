#pragma once
// Engine 13, "BD": two kick drums at once. The analog model (out) is a pulse ringing a resonant
// filter whose pitch is swept by an attack envelope and by its own output; the synthetic model
// (aux) is a shaped sine with a click, a noise burst and a pitch envelope. Both sustain as a
// steady tone when no trigger source is connected.
#include "dsp/mosc/DrumPrimitives.h"
#include "dsp/mosc/Engine.h"
#include "dsp/mosc/Filters.h"

namespace mosc {

class AnalogBassDrum {
public:
    static constexpr int kPulseSamples = 48;     // 1 ms
    static constexpr int kFmPulseSamples = 288;  // 6 ms

    void Init();
    void Render(bool sustain, bool trigger, float accent, float f0, float tone, float decay, float attack_fm_amount,
                float self_fm_amount, float* out, size_t size);
    float pulse_height() const { return pulse_.height; }

private:
    StrikePulse pulse_;
    int fm_pulse_remaining_samples_ = 0;
    float pulse_lp_ = 0.0f;
    float fm_pulse_lp_ = 0.0f;
    float retrig_pulse_ = 0.0f;
    float lp_out_ = 0.0f;
    float tone_lp_ = 0.0f;
    float sustain_gain_ = 0.0f;
    Svf resonator_;
    SineOscillator oscillator_;
};

class SyntheticBassDrum {
public:
    static constexpr int kBodyPulseSamples = 48;
    static constexpr int kFmPulseSamples = 62;  // the phase rests at a quarter cycle this long

    void Init();
    void Render(bool sustain, bool trigger, float accent, float f0, float tone, float decay, float dirtiness,
                float fm_envelope_amount, float fm_envelope_decay, float* out, size_t size, dspkit::Random& random);
    float phase() const { return phase_; }
    float body_envelope() const { return body_env_; }

private:
    // A step softened into a click: fast attack, slow release, high-passed, then low-passed.
    struct Click {
        float lp_ = 0.0f, hp_ = 0.0f;
        Svf filter_;
        void Init();
        float Process(float in);
    };
    // Band-limited noise for the attack.
    struct AttackNoise {
        float lp_ = 0.0f, hp_ = 0.0f;
        float Process(dspkit::Random& random);
    };

    float f0_ = 0.0f;
    float phase_ = 0.0f;
    float phase_noise_ = 0.0f;
    float fm_ = 0.0f;
    float fm_lp_ = 0.0f;
    float body_env_ = 0.0f;
    float body_env_lp_ = 0.0f;
    float transient_env_ = 0.0f;
    float transient_env_lp_ = 0.0f;
    float sustain_gain_ = 0.0f;
    float tone_lp_ = 0.0f;
    Click click_;
    AttackNoise noise_;
    int body_env_pulse_width_ = 0;
    int fm_pulse_width_ = 0;
};

// A drive stage with make-up gain, so that more drive adds harmonics rather than level.
class Overdrive {
public:
    void Init() { pre_gain_ = post_gain_ = 0.0f; }
    void Process(float drive, float* in_out, size_t size);

private:
    float pre_gain_ = 0.0f;
    float post_gain_ = 0.0f;
};

class BassDrumEngine : public Engine {
public:
    void Init(dspkit::BufferAllocator* allocator) override;
    void Reset() override {}
    void Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                bool* already_enveloped) override;

    const AnalogBassDrum& analog() const { return analog_bass_drum_; }
    const SyntheticBassDrum& synthetic() const { return synthetic_bass_drum_; }

private:
    AnalogBassDrum analog_bass_drum_;
    SyntheticBassDrum synthetic_bass_drum_;
    Overdrive overdrive_;
};

}  // namespace mosc
