/*
 * Builds the mix from one phase running from 0 to 8, whose integer part tells which sawtooths
 * jump. Render turns the registration into four gains, ramps them and the pitch over the block,
 * and adds the result one sample late, because a jump's correction also reaches the sample before
 * it. This state persists between calls, so Init comes first and each voice needs its own object.
 */
#pragma once
// StringSynthOscillator: a divide-down organ/string-machine voice. One phase drives four
// centred sawtooths at the top pitch and one, two and three octaves below, mixed by a
// registration of seven footages. The jumps of all four are band-limited together.
#include <algorithm>

#include "dsp/mosc/DspUtil.h"

namespace mosc {

class StringSynthOscillator {
public:
    static constexpr int kRegistrationSize = 7;

    void Init() {
        phase_ = next_sample_ = 0.0f;
        segment_ = 0;
        frequency_ = 0.0f;
        saw_8_gain_ = saw_4_gain_ = saw_2_gain_ = saw_1_gain_ = 0.0f;
    }

    // Adds to out.
    void Render(float frequency, const float* registration, float amplitude, float* out, size_t size) {
        float f = 8.0f * frequency;
        float r[kRegistrationSize];
        std::copy(registration, registration + kRegistrationSize, r);
        int halvings = 0;
        while (f > 0.5f) {
            f *= 0.5f;
            if (++halvings > 7) return;
            std::copy_backward(r, r + kRegistrationSize - 1, r + kRegistrationSize);
            r[0] = 0.0f;
        }
        BlockRamp frequency_ramp(&frequency_, f, size);
        // Odd entries are squares: twice a sawtooth minus the one an octave up. For r[1] that
        // gives -0.5 while the phase is below 4 and +0.5 from there on.
        BlockRamp g8(&saw_8_gain_, (2.0f * r[1] + r[0]) * amplitude, size);
        BlockRamp g4(&saw_4_gain_, (2.0f * r[3] + r[2] - r[1]) * amplitude, size);
        BlockRamp g2(&saw_2_gain_, (2.0f * r[5] + r[4] - r[3]) * amplitude, size);
        BlockRamp g1(&saw_1_gain_, (r[6] - r[5]) * amplitude, size);

        float next_sample = next_sample_;
        for (size_t i = 0; i < size; ++i) {
            const float freq = frequency_ramp.Next();
            const float gain_8 = g8.Next(), gain_4 = g4.Next(), gain_2 = g2.Next(), gain_1 = g1.Next();
            float this_sample = next_sample;
            next_sample = 0.0f;
            phase_ += freq;
            // The step is at most 0.5, so no sample crosses more than one segment edge.
            const int segment = static_cast<int>(phase_);
            if (segment != segment_) {
                const bool wrap = phase_ >= 8.0f;
                if (wrap) phase_ -= 8.0f;
                const int new_segment = wrap ? 0 : segment;
                // Each sawtooth that restarts here drops by its gain. Entering segment 4 restarts
                // the top three; entering 6 only the top two.
                float jump = -gain_1;
                if ((new_segment & 1) == 0) jump -= gain_2;
                if ((new_segment & 3) == 0) jump -= gain_4;
                if (wrap) jump -= gain_8;
                // Time since the edge as a fraction of a sample: phase 3.1 at a step of 0.4 gives
                // 0.25.
                const float ago = freq > 0.0f ? std::min((phase_ - static_cast<float>(new_segment)) / freq, 0.999999f) : 0.0f;
                this_sample += jump * BlepThis(ago);
                next_sample += jump * BlepNext(ago);
                segment_ = new_segment;
            }
            const int s = segment_;
            // Masking the segment finds where each sawtooth's current cycle began, and the scaling
            // brings each to -0.5 to 0.5 before its gain.
            next_sample += (phase_ - static_cast<float>(s & 7) - 0.5f) * gain_1 +
                           0.5f * (phase_ - static_cast<float>(s & 6) - 1.0f) * gain_2 +
                           0.25f * (phase_ - static_cast<float>(s & 4) - 2.0f) * gain_4 +
                           0.125f * (phase_ - 4.0f) * gain_8;
            out[i] += 2.0f * this_sample;
        }
        next_sample_ = next_sample;
    }

private:
    float phase_ = 0.0f;
    float next_sample_ = 0.0f;
    int segment_ = 0;
    float frequency_ = 0.0f;
    float saw_8_gain_ = 0.0f;
    float saw_4_gain_ = 0.0f;
    float saw_2_gain_ = 0.0f;
    float saw_1_gain_ = 0.0f;
};

}  // namespace mosc
