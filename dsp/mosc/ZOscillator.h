/*
 * Computes each sample from three phases: the carrier, a restart phase at twice its rate and the
 * formant. Render ramps its four parameters over the block and calls Z for the waveform. Output
 * runs one sample late, so that when a restart falls between two samples its step can be spread
 * over both. The phases, ramp ends and pending sample persist from block to block.
 */
#pragma once
// ZOscillator: a formant sine restarted twice per carrier cycle under a raised-cosine window,
// multiplied by a carrier whose shape runs from a dipping cosine to a phase-shifted sine. The
// restarts are band-limited.
#include <algorithm>

#include "dsp/mosc/DspUtil.h"
#include "dsp/mosc/SineTable.h"

namespace mosc {

class ZOscillator {
public:
    void Init() {
        carrier_phase_ = discontinuity_phase_ = formant_phase_ = next_sample_ = 0.0f;
        carrier_frequency_ = formant_frequency_ = carrier_shape_ = mode_ = 0.0f;
    }

    void Render(float carrier_frequency, float formant_frequency, float carrier_shape, float mode, float* out,
                size_t size) {
        // At this cap the restart phase moves at most 0.25 per sample, so a single subtraction is
        // enough to wrap it.
        carrier_frequency = std::min(carrier_frequency, 0.125f);
        formant_frequency = std::min(formant_frequency, 0.25f);
        BlockRamp cf(&carrier_frequency_, carrier_frequency, size);
        BlockRamp ff(&formant_frequency_, formant_frequency, size);
        BlockRamp shape(&carrier_shape_, carrier_shape, size);
        BlockRamp md(&mode_, mode, size);
        float next_sample = next_sample_;
        for (size_t i = 0; i < size; ++i) {
            const float fc = cf.Next();
            const float fm = ff.Next();
            const float s = shape.Next();
            const float m = md.Next();
            float this_sample = next_sample;
            next_sample = 0.0f;
            carrier_phase_ += fc;
            discontinuity_phase_ += 2.0f * fc;
            if (discontinuity_phase_ >= 1.0f) {
                discontinuity_phase_ -= 1.0f;
                // Fraction of a sample since the restart: a leftover phase of 0.05 with fc = 0.1
                // gives 0.05 / 0.2 = 0.25.
                const float ago = fc > 0.0f ? std::min(discontinuity_phase_ / (2.0f * fc), 0.999999f) : 0.0f;
                // Where everything stood at the restart.
                float carrier_at = carrier_phase_ - ago * fc;
                float formant_before = formant_phase_ + (1.0f - ago) * fm;
                formant_before -= static_cast<float>(static_cast<int>(formant_before));
                const float before = Z(carrier_at >= 1.0f ? carrier_at - 1.0f : carrier_at, 1.0f, formant_before, s, m);
                if (carrier_phase_ >= 1.0f) {
                    // Retied to the restart phase, so rounding cannot make the two drift apart.
                    carrier_phase_ = discontinuity_phase_ * 0.5f;
                    carrier_at = 0.0f;
                }
                const float after = Z(carrier_at >= 1.0f ? carrier_at - 1.0f : carrier_at, 0.0f, 0.0f, s, m);
                const float jump = after - before;
                this_sample += jump * BlepThis(ago);
                next_sample += jump * BlepNext(ago);
                // The formant restarted from zero at that instant and has run for only part of a
                // sample since.
                formant_phase_ = ago * fm;
            } else {
                formant_phase_ += fm;
                if (formant_phase_ >= 1.0f) formant_phase_ -= 1.0f;
            }
            // Catches a carrier that reaches 1 through rounding in a sample without a restart.
            if (carrier_phase_ >= 1.0f) carrier_phase_ -= 1.0f;
            next_sample += Z(carrier_phase_, discontinuity_phase_, formant_phase_, s, m);
            out[i] = this_sample;
        }
        next_sample_ = next_sample;
    }

    static float Z(float c, float d, float f, float shape, float mode) {
        // Falls from 1 at d = 0 to 0 at d = 1.
        float window = (Sine(d * 0.5f + 0.25f) + 1.0f) * 0.5f;
        float offset, phase_shift;
        if (mode < 0.333f) {
            offset = 1.0f;
            phase_shift = 0.25f + mode * 1.5f;
        } else {
            phase_shift = 0.7495f - (mode - 0.33f) * 0.75f;
            // With the middle range's offset, offset + formant is zero at f = 0, so the bracket
            // below equals -offset on both sides of a restart and makes no step there.
            offset = mode < 0.666f ? -Sine(phase_shift) : 0.001f;
        }
        const float formant = Sine(phase_shift + f);
        float carrier;
        // At shape 0 the carrier is a constant 1 and the second half's window is shut; at 0.5 both
        // branches give Sine(c + 0.25), so the change is seamless.
        if (shape < 0.5f) {
            carrier = (Sine(c + 0.25f) - 1.0f) * 2.0f * shape + 1.0f;
            if (c >= 0.5f) window *= 2.0f * shape;
        } else {
            carrier = Sine(c + shape * 0.5f);
        }
        return (window * (offset + formant) - offset) * carrier;
    }

private:
    float carrier_phase_ = 0.0f;
    float discontinuity_phase_ = 0.0f;
    float formant_phase_ = 0.0f;
    // The coming output sample, including its share of a restart's correction.
    float next_sample_ = 0.0f;
    float carrier_frequency_ = 0.0f;
    float formant_frequency_ = 0.0f;
    float carrier_shape_ = 0.0f;
    float mode_ = 0.0f;
};

}  // namespace mosc
