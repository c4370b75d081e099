#pragma once
// Engine 1, "WS": a slope oscillator through a blend of five waveshapers (harmonics) and a
// wavefolder (timbre); aux folds a triangle through a second folder.
#include "dsp/mosc/Engine.h"
#include "dsp/mosc/Oscillator.h"

namespace mosc {

class WaveshapingEngine : public Engine {
public:
    void Init(dspkit::BufferAllocator* allocator) override;
    void Reset() override {}
    void Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                bool* already_enveloped) override;

    // The per-block targets of the shaper blend, the folder gain and the overtone gain.
    struct Targets {
        float shape, wavefolder_gain, overtone_gain;
    };
    static Targets ComputeTargets(float frequency, float harmonics, float timbre, float morph);

private:
    Oscillator slope_;
    Oscillator triangle_;
    float previous_shape_ = 0.0f;
    float previous_wavefolder_gain_ = 0.0f;
    float previous_overtone_gain_ = 0.0f;
};

}  // namespace mosc
