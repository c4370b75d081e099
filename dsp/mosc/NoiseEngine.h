#pragma once
// Engine 9, "NOISE": clocked noise (timbre sets the clock) through a filter that morphs from
// low-pass through band-pass to high-pass (harmonics), resonance from morph; aux runs two
// band-passes, the second at an interval set by harmonics. A trigger restarts the clocks.
#include "dsp/mosc/Engine.h"
#include "dsp/mosc/Filters.h"

namespace mosc {

// Sample-and-hold noise at a clock frequency, with band-limited steps; above a quarter of the
// sample rate it fades into plain white noise.
class ClockedNoise {
public:
    void Init();
    void Render(bool sync, float frequency, float* out, size_t size, dspkit::Random& random);

private:
    float phase_ = 0.0f;
    float sample_ = 0.0f;
    float next_sample_ = 0.0f;
    float frequency_ = 0.001f;
};

class NoiseEngine : public Engine {
public:
    void Init(dspkit::BufferAllocator* allocator) override;
    void Reset() override {}
    void Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                bool* already_enveloped) override;

private:
    ClockedNoise clocked_noise_[2];
    Svf lp_hp_filter_;
    Svf bp_filter_[2];
    float previous_f0_ = 0.0f;
    float previous_f1_ = 0.0f;
    float previous_q_ = 0.0f;
    float previous_mode_ = 0.0f;
    float* temp_buffer_ = nullptr;
    float fallback_buffer_[kMaxBlockSize] = {};
};

}  // namespace mosc
