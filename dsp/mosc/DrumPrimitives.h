#pragma once
// Pieces the drum engines share: the soft limiter and soft clip, a sine oscillator for the
// sustained tones, and the strike pulse that excites the analog models.
#include <cmath>
#include <cstddef>

#include "dsp/mosc/DspUtil.h"
#include "dsp/mosc/SineTable.h"

namespace mosc {

// A smooth limiter: linear near 0, reaching +-1 at +-3 and staying there.
inline float SoftLimit(float x) {
    if (x < -3.0f) return -1.0f;
    if (x > 3.0f) return 1.0f;
    return x * (27.0f + x * x) / (27.0f + 9.0f * x * x);
}

// A softer clip that never reaches +-2.
inline float SoftClip(float x) { return 2.0f * x / (std::fabs(x) + 1.0f); }

// Halves the swing of negative values and tames large ones: the asymmetric punch of the
// analog models.
inline float SoftenNegative(float x) { return x < 0.0f ? 1.4f * x / (std::fabs(2.0f * x) + 1.0f) : x; }

class SineOscillator {
public:
    void Init() { phase_ = frequency_ = amplitude_ = 0.0f; }
    // Advances by `frequency` (at most 0.5) and returns the sine and cosine of the new phase.
    void Next(float frequency, float& sine, float& cosine) {
        frequency_ = std::min(frequency, 0.5f);
        phase_ += frequency_;
        if (phase_ >= 1.0f) phase_ -= 1.0f;
        sine = Sine(phase_);
        cosine = Cosine(phase_);
    }
    float phase() const { return phase_; }

private:
    float phase_ = 0.0f;
    float frequency_ = 0.0f;
    float amplitude_ = 0.0f;
};

// The strike of an analog model: a flat pulse of `height` for a fixed number of samples (one
// less on the last of them), then an exponential fall.
struct StrikePulse {
    int remaining_samples = 0;
    float value = 0.0f;
    float height = 0.0f;

    void Trigger(int samples, float h) {
        remaining_samples = samples;
        height = h;
    }
    float Next(float decay) {
        if (remaining_samples > 0) {
            --remaining_samples;
            value = remaining_samples ? height : height - 1.0f;
        } else {
            value *= decay;
        }
        return value;
    }
};

}  // namespace mosc
