/*
 * Renders by holding one sample back: each step moves the phase, lets the two-segment stepper
 * correct the held sample and the coming one around any edge, then adds the plain wave value to
 * the coming one. The output is therefore one sample late, and next_sample_ carries the pending
 * value across blocks.
 */
#pragma once
// VariableSawOscillator: a sawtooth that stops at a plateau after the width, morphing into a
// (skewed) triangle. Band-limited.
#include <algorithm>

#include "dsp/mosc/DspUtil.h"
#include "dsp/mosc/TwoSegmentWave.h"

namespace mosc {

class VariableSawOscillator {
public:
    void Init() {
        phase_ = next_sample_ = 0.0f;
        previous_pw_ = 0.5f;
        high_ = false;
        frequency_ = 0.01f;
        pw_ = 0.5f;
        waveshape_ = 0.0f;
    }

    void Render(float frequency, float pw, float waveshape, float* out, size_t size) {
        frequency = std::min(frequency, 0.25f);
        // For a frequency above 0 this keeps both segments longer than zero, which the divisions
        // by width and 1 - width in Wave rely on. At 0.1 the range is 0.2 to 0.8.
        pw = LimitPulseWidth(pw, frequency);
        BlockRamp f(&frequency_, frequency, size);
        BlockRamp width(&pw_, pw, size);
        BlockRamp shape(&waveshape_, waveshape, size);
        float next_sample = next_sample_;
        for (size_t i = 0; i < size; ++i) {
            Wave wave;
            const float freq = f.Next();
            wave.width = width.Next();
            wave.shape = shape.Next();
            float this_sample = next_sample;
            next_sample = 0.0f;
            // A negative sync_ago means no phase restart.
            AdvanceTwoSegmentWave(wave, phase_, freq, -1.0f, this_sample, next_sample);
            next_sample += TwoSegmentValue(wave, phase_);
            out[i] = (2.0f * this_sample - 1.0f) * (1.0f / 1.2f);
        }
        next_sample_ = next_sample;
        previous_pw_ = pw_;
    }

private:
    static constexpr float kPlateau = 1.2f;
    struct Wave {
        float width, shape;
        float Value(float p, int segment) const {
            // At shape 0 and width 0.3 the value climbs to 0.3, jumps to 1.2, holds, and falls to
            // 0 at the wrap.
            const float saw = segment ? kPlateau : p;
            const float tri = segment ? 1.0f - (p - width) / (1.0f - width) : p / width;
            return (1.0f - shape) * saw + shape * tri;
        }
        float Slope(int segment) const {
            const float saw = segment ? 0.0f : 1.0f;
            const float tri = segment ? -1.0f / (1.0f - width) : 1.0f / width;
            return (1.0f - shape) * saw + shape * tri;
        }
    };

    float phase_ = 0.0f;
    float next_sample_ = 0.0f;
    float previous_pw_ = 0.5f;
    bool high_ = false;
    float frequency_ = 0.01f;
    float pw_ = 0.5f;
    float waveshape_ = 0.0f;
};

}  // namespace mosc
