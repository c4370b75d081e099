#pragma once
// Oscillator: a band-limited oscillator of one of three shapes. The slope (the default) is a
// triangle whose peak moves with the width (0.5 is symmetric, towards 1 a rising ramp); the
// square is low below the width and high above it; the saw rises over the whole cycle.
#include <algorithm>
#include <cmath>

#include "dsp/mosc/DspUtil.h"
#include "dsp/mosc/TwoSegmentWave.h"

namespace mosc {

enum class OscillatorShape { kSlope, kSquare, kSaw };

class Oscillator {
public:
    void Init() {
        phase_ = 0.5f;
        next_sample_ = 0.0f;
        lp_state_ = 1.0f;
        hp_state_ = 0.0f;
        high_ = true;
        frequency_ = 0.001f;
        pw_ = 0.5f;
    }

    template <OscillatorShape kShape = OscillatorShape::kSlope>
    void Render(float frequency, float pw, float* out, size_t size) {
        frequency = Clamp(frequency, 0.000001f, 0.25f);
        pw = Clamp(pw, 2.0f * frequency, 1.0f - 2.0f * frequency);
        BlockRamp f(&frequency_, frequency, size);
        BlockRamp width(&pw_, pw, size);
        float next_sample = next_sample_;
        for (size_t i = 0; i < size; ++i) {
            Wave<kShape> wave;
            const float freq = f.Next();
            wave.width = width.Next();
            float this_sample = next_sample;
            next_sample = 0.0f;
            AdvanceTwoSegmentWave(wave, phase_, freq, -1.0f, this_sample, next_sample);
            next_sample += TwoSegmentValue(wave, phase_);
            out[i] = 2.0f * this_sample - 1.0f;
        }
        next_sample_ = next_sample;
    }

private:
    template <OscillatorShape kShape>
    struct Wave {
        float width;
        float Value(float p, int segment) const {
            if constexpr (kShape == OscillatorShape::kSquare) return segment ? 1.0f : 0.0f;
            if constexpr (kShape == OscillatorShape::kSaw) return p;
            return segment ? 1.0f - (p - width) / (1.0f - width) : p / width;
        }
        float Slope(int segment) const {
            if constexpr (kShape == OscillatorShape::kSquare) return 0.0f;
            if constexpr (kShape == OscillatorShape::kSaw) return 1.0f;
            return segment ? -1.0f / (1.0f - width) : 1.0f / width;
        }
    };

    float phase_ = 0.5f;
    float next_sample_ = 0.0f;
    float lp_state_ = 1.0f;
    float hp_state_ = 0.0f;
    bool high_ = true;
    float frequency_ = 0.001f;
    float pw_ = 0.5f;
};

}  // namespace mosc
