#pragma once
// Engine 8, "SWARM": eight sawtooth (out) and sine (aux) voices spread in pitch by harmonics,
// each under a grain envelope whose density timbre sets and whose size morph sets; at small
// sizes the grains become glides between random pitches. A trigger restarts all grains at once.
#include "dsp/mosc/Engine.h"

namespace mosc {

class GrainEnvelope {
public:
    void Init();
    // One block: start a grain on a burst or when the phase runs out, then follow the window.
    void Step(float density, bool burst_mode, bool start_burst, float size_ratio, dspkit::Random& random);
    // The pitch modulation of the current grain, -1..1 (a glide for small sizes).
    float frequency_modulation(float size_ratio) const;
    float amplitude() const { return amplitude_; }
    float phase() const { return phase_; }
    float fm() const { return fm_; }

private:
    void StartGrain(float previous_fm, bool burst_mode, dspkit::Random& random);

    float from_ = 0.0f;
    float interval_ = 1.0f;
    float phase_ = 1.0f;
    float fm_ = 0.0f;
    float amplitude_ = 0.5f;
    float previous_size_ratio_ = 0.0f;
    float filter_coefficient_ = 0.0f;
};

class AdditiveSawOscillator {
public:
    void Init();
    // Adds to out.
    void Render(float frequency, float gain, float* out, size_t size);

private:
    float phase_ = 0.0f;
    float next_sample_ = 0.0f;
    float frequency_ = 0.01f;
    float gain_ = 0.0f;
};

// A sine from a rotating vector (the magic circle): cheap and good enough at low frequencies.
class FastSineOscillator {
public:
    void Init();
    // Adds to out.
    void Render(float frequency, float gain, float* out, size_t size);

private:
    float x_ = 1.0f;
    float y_ = 0.0f;
    float epsilon_ = 0.0f;
    float amplitude_ = 0.0f;
};

class SwarmVoice {
public:
    void Init(float rank);
    void Render(float f0, float density, bool burst_mode, bool start_burst, float spread, float size_ratio,
                float* out, float* aux, size_t size, dspkit::Random& random);
    const GrainEnvelope& envelope() const { return envelope_; }

private:
    float rank_ = 0.0f;
    GrainEnvelope envelope_;
    AdditiveSawOscillator saw_;
    FastSineOscillator sine_;
};

class SwarmEngine : public Engine {
public:
    static constexpr int kNumSwarmVoices = 8;

    void Init(dspkit::BufferAllocator* allocator) override;
    void Reset() override {}
    void Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                bool* already_enveloped) override;

    const SwarmVoice& voice(int i) const { return swarm_voice_[i]; }

private:
    SwarmVoice swarm_voice_[kNumSwarmVoices];
};

}  // namespace mosc
