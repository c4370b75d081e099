#pragma once
// A ten-pole lattice filter driven by a glottal pulse or by noise: speech from linear-
// prediction frames. It runs at its own, lower rate (see the controller), where a frame's
// period counts in its samples.
#include <cstddef>
#include <cstdint>

#include "dsp/mosc/LpcFrame.h"
#include "dsp/mosc/Random.h"

namespace mosc {

inline constexpr int kLpcOrder = 10;
inline constexpr int kLpcExcitationPulseSize = 640;

// One glottal pulse, 640 signed 8-bit values at 32 times the lattice's rate: a smooth curve
// through fixed points of the pulse's shape.
const int8_t* lut_lpc_excitation_pulse();

class LPCSpeechSynth {
public:
    using Frame = LpcFrame;

    void Init();
    // Blends frames a and b by `blend` (0 = a) into the synth's parameters.
    void PlayFrame(const Frame& a, const Frame& b, float blend);
    // prosody 0 keeps the pitch at 100 Hz (at 8 kHz) times pitch_shift, 1 follows the frames.
    void Render(float prosody_amount, float pitch_shift, float* excitation, float* output, size_t size,
                dspkit::Random& random);

private:
    float phase_ = 0.0f;
    float frequency_ = 0.0125f;
    float noise_energy_ = 0.0f;
    float pulse_energy_ = 0.0f;
    float next_sample_ = 0.0f;
    int excitation_pulse_sample_index_ = 0;
    float k_[kLpcOrder] = {};
    float s_[kLpcOrder + 1] = {};
};

}  // namespace mosc
