#pragma once
// Engine 0, "VA": two detuned variable-shape oscillators (harmonics sets the interval), a
// hard-synced square and a variable sawtooth, cross-faded by timbre and morph.
#include "dsp/mosc/Engine.h"
#include "dsp/mosc/VariableSawOscillator.h"
#include "dsp/mosc/VariableShapeOscillator.h"

namespace mosc {

class VirtualAnalogEngine : public Engine {
public:
    void Init(dspkit::BufferAllocator* allocator) override;
    void Reset() override {}
    void Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                bool* already_enveloped) override;

    // Detuning of the second oscillator in semitones for a harmonics value: 0 at the middle,
    // resting on the fifth, octave, octave and fifth and two octaves on the way to either end.
    static float ComputeDetuning(float harmonics);

private:
    VariableShapeOscillator primary_;
    VariableShapeOscillator auxiliary_;
    VariableShapeOscillator sync_;
    VariableSawOscillator variable_saw_;
    float auxiliary_amount_ = 0.0f;
    float xmod_amount_ = 0.0f;
    float* temp_buffer_ = nullptr;
    float fallback_buffer_[kMaxBlockSize] = {};
};

}  // namespace mosc
