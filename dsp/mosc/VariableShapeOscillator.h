/*
 * Runs two phases: the master's wrap is timed to a fraction of a sample and handed to the
 * two-segment stepper, which restarts the slave phase at that moment and smooths the resulting
 * jump. Corrections touch a held sample and the one after it, so the output is one sample late and
 * next_sample_ links the blocks. Pitch, width and shape ramp across each block from the values
 * kept in the fields.
 */
#pragma once
// VariableShapeOscillator: a slave oscillator hard-synced to a master, whose shape runs from
// triangle (0) through sawtooth (0.5) to pulse (1) with a variable width. Band-limited.
#include <algorithm>

#include "dsp/mosc/DspUtil.h"
#include "dsp/mosc/TwoSegmentWave.h"

namespace mosc {

class VariableShapeOscillator {
public:
    void Init() {
        master_phase_ = slave_phase_ = next_sample_ = 0.0f;
        previous_pw_ = 0.5f;
        high_ = false;
        master_frequency_ = 0.0f;
        slave_frequency_ = 0.01f;
        pw_ = 0.5f;
        waveshape_ = 0.0f;
    }

    void Render(float master_frequency, float slave_frequency, float pw, float waveshape, float* out,
                size_t size) {
        master_frequency = std::min(master_frequency, 0.25f);
        slave_frequency = std::min(slave_frequency, 0.25f);
        // Uses the slave's frequency, since the slave's phase is the one that crosses the width.
        pw = LimitPulseWidth(pw, slave_frequency);
        BlockRamp master(&master_frequency_, master_frequency, size);
        BlockRamp slave(&slave_frequency_, slave_frequency, size);
        BlockRamp width(&pw_, pw, size);
        BlockRamp shape(&waveshape_, waveshape, size);
        float next_sample = next_sample_;
        for (size_t i = 0; i < size; ++i) {
            const float mf = master.Next();
            const float sf = slave.Next();
            const float s = shape.Next();
            Wave wave;
            wave.width = width.Next();
            // Shape 0 gives triangle 1 and square 0, 0.5 gives 0 for both and leaves the plain
            // ramp, and 0.75 gives square 0.5.
            wave.square = 2.0f * std::max(s - 0.5f, 0.0f);
            wave.triangle = std::max(1.0f - 2.0f * s, 0.0f);

            float this_sample = next_sample;
            next_sample = 0.0f;
            float sync_ago = -1.0f;
            master_phase_ += mf;
            if (master_phase_ >= 1.0f) {
                master_phase_ -= 1.0f;
                // With mf 0.1, a remainder of 0.03 places the reset 0.3 samples ago. The limit
                // keeps the reset inside the current sample.
                sync_ago = mf > 0.0f ? std::min(master_phase_ / mf, 0.999999f) : 0.0f;
            }
            AdvanceTwoSegmentWave(wave, slave_phase_, sf, sync_ago, this_sample, next_sample);
            next_sample += TwoSegmentValue(wave, slave_phase_);
            out[i] = 2.0f * this_sample - 1.0f;
        }
        next_sample_ = next_sample;
        previous_pw_ = pw_;
    }

private:
    // ramp a = p + (square - p) * L; triangle t; value a + (t - a) * G.
    struct Wave {
        float width, square, triangle;
        float Value(float p, int segment) const {
            // At square 1 the ramp flattens to 0 below the width and 1 above it, a pulse.
            const float ramp = p + ((segment ? 1.0f : 0.0f) - p) * square;
            const float tri = segment ? 1.0f - (p - width) / (1.0f - width) : p / width;
            return ramp + (tri - ramp) * triangle;
        }
        float Slope(int segment) const {
            const float tri = segment ? -1.0f / (1.0f - width) : 1.0f / width;
            // Has to remain the derivative of Value over p: the stepper sizes its kink corrections
            // from the difference between the two slopes.
            return (1.0f - square) * (1.0f - triangle) + tri * triangle;
        }
    };

    float master_phase_ = 0.0f;
    float slave_phase_ = 0.0f;
    float next_sample_ = 0.0f;
    float previous_pw_ = 0.5f;
    bool high_ = false;
    float master_frequency_ = 0.0f;
    float slave_frequency_ = 0.01f;
    float pw_ = 0.5f;
    float waveshape_ = 0.0f;
};

}  // namespace mosc
