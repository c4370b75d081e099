/*
 * Each sample advances two phases and evaluates Grainlet at them; when the carrier wraps, Render
 * also resets the formant phase and spreads a correction for the resulting step over two output
 * samples. That needs one sample of lookahead, so the output runs a sample late and next_sample_
 * carries the pending value into the next block. Frequencies are in cycles per sample.
 */
#pragma once
// GrainletOscillator: a carrier-shaped window over a formant sine that restarts with every
// carrier cycle (a grain per period). The restart is band-limited.
#include <algorithm>

#include "dsp/mosc/DspUtil.h"
#include "dsp/mosc/SineTable.h"

namespace mosc {

class GrainletOscillator {
public:
    void Init() {
        carrier_phase_ = formant_phase_ = next_sample_ = 0.0f;
        carrier_frequency_ = formant_frequency_ = 0.0f;
        carrier_shape_ = carrier_bleed_ = 0.0f;
    }

    void Render(float carrier_frequency, float formant_frequency, float carrier_shape, float carrier_bleed,
                float* out, size_t size) {
        carrier_frequency = std::min(carrier_frequency, 0.125f);
        formant_frequency = std::min(formant_frequency, 0.25f);
        BlockRamp cf(&carrier_frequency_, carrier_frequency, size);
        BlockRamp ff(&formant_frequency_, formant_frequency, size);
        BlockRamp shape(&carrier_shape_, carrier_shape, size);
        BlockRamp bleed(&carrier_bleed_, carrier_bleed, size);
        float next_sample = next_sample_;
        for (size_t i = 0; i < size; ++i) {
            const float fc = cf.Next();
            const float fm = ff.Next();
            const float s = shape.Next();
            const float b = bleed.Next();
            float this_sample = next_sample;
            next_sample = 0.0f;
            carrier_phase_ += fc;
            if (carrier_phase_ >= 1.0f) {
                carrier_phase_ -= 1.0f;
                // Fraction of a sample since the wrap, held below 1 against rounding: with fc 0.1,
                // a phase of 0.97 becomes 0.07, so the wrap was 0.7 samples ago.
                const float ago = fc > 0.0f ? std::min(carrier_phase_ / fc, 0.999999f) : 0.0f;
                // The old grain ran for the first 1 - ago of this sample, so the step is measured
                // from the formant phase it had reached at the wrap.
                float formant_before = formant_phase_ + (1.0f - ago) * fm;
                formant_before -= static_cast<float>(static_cast<int>(formant_before));
                const float jump = Grainlet(0.0f, 0.0f, s, b) - Grainlet(1.0f, formant_before, s, b);
                this_sample += jump * BlepThis(ago);
                next_sample += jump * BlepNext(ago);
                formant_phase_ = ago * fm;
            } else {
                formant_phase_ += fm;
                if (formant_phase_ >= 1.0f) formant_phase_ -= 1.0f;
            }
            next_sample += Grainlet(carrier_phase_, formant_phase_, s, b);
            out[i] = this_sample;
        }
        next_sample_ = next_sample;
    }

    // Window of the carrier phase p (0..1) for a shape 0..1: from a short early bump, through a
    // skewed bell, to a broad one.
    static float Carrier(float p, float shape) {
        const float x = shape * 3.0f;
        const int i = static_cast<int>(x);
        const float r = 1.0f - (x - static_cast<float>(i));
        float q;
        if (i == 0) {
            // q climbs from the sine's trough at 0.75 to the next at 1.75, so Sine must repeat
            // past one cycle. At shape 0 the slope is 16 and the bump ends at p = 1/16.
            q = std::min((1.0f + 15.0f * r * r * r) * p, 1.0f) + 0.75f;
        } else if (i == 1) {
            // The peak sits at p = d: 0.5 where this case takes over from the one above, about
            // 0.063 at shape 0.5. The 0.001 keeps the division finite.
            const float d = 0.001f + 0.499f * r * r * r;
            q = (p < d ? 0.5f * p / d : 0.5f + 0.5f * (p - d) / (1.0f - d)) + 0.75f;
        } else {
            const float u = 1.0f - r;
            // This window starts at its peak, so the restart has a real step to correct whenever
            // bleed is not 0.
            q = std::min(0.25f + p * (0.5f + 14.5f * u * u * u), 0.75f);
        }
        return (Sine(q) + 1.0f) * 0.25f;
    }

    static float Grainlet(float carrier_phase, float formant_phase, float shape, float bleed) {
        return Carrier(carrier_phase, shape) * (bleed + Sine(formant_phase)) / (1.0f + bleed);
    }

private:
    float carrier_phase_ = 0.0f;
    float formant_phase_ = 0.0f;
    float next_sample_ = 0.0f;
    float carrier_frequency_ = 0.0f;
    float formant_frequency_ = 0.0f;
    float carrier_shape_ = 0.0f;
    float carrier_bleed_ = 0.0f;
};

}  // namespace mosc
