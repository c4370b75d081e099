/*
 * Render first works out, per harmonic, a linear amplitude ramp from where the last block ended to
 * the new target, then runs the recurrence once per sample and sums the weighted terms. Phase and
 * amplitudes persist between calls, so consecutive blocks join without a jump.
 */
#pragma once
// HarmonicOscillator: a bank of consecutive harmonics summed from one phase with the Chebyshev
// recurrence, each fading out as it nears the Nyquist frequency.
#include <algorithm>

#include "dsp/mosc/DspUtil.h"
#include "dsp/mosc/SineTable.h"

namespace mosc {

template <int N>
class HarmonicOscillator {
public:
    void Init() {
        phase_ = 0.0f;
        frequency_ = 0.0f;
        std::fill(amplitude_, amplitude_ + N, 0.0f);
    }

    // Harmonics first_harmonic .. first_harmonic + N - 1; `write` replaces out, else adds to it.
    void Render(int first_harmonic, float frequency, const float* amplitudes, float* out, size_t size,
                bool write) {
        // At most half a cycle per sample, so one subtraction is enough to wrap the phase.
        frequency = std::min(frequency, 0.5f);
        BlockRamp f(&frequency_, frequency, size);
        float step[N];
        const float inverse = size ? 1.0f / static_cast<float>(size) : 0.0f;
        for (int i = 0; i < N; ++i) {
            const float k = static_cast<float>(first_harmonic + i);
            // The fade is linear in frequency: at 0.1 cycles per sample harmonic 3 keeps 0.4 of
            // its amplitude, and harmonics from 5 up get 0.
            const float target = (1.0f - 2.0f * std::min(k * frequency, 0.5f)) * amplitudes[i];
            step[i] = (target - amplitude_[i]) * inverse;
        }
        for (size_t n = 0; n < size; ++n) {
            phase_ += f.Next();
            if (phase_ >= 1.0f) phase_ -= 1.0f;
            const float s = Sine(phase_);
            const float two_s = 2.0f * s;
            float previous, current;
            if (first_harmonic == 1) {
                previous = 1.0f;  // harmonic 0
                current = s;
            } else {
                const float h = static_cast<float>(first_harmonic);
                // The recurrence needs two neighbouring terms to start: the cosine of harmonic h -
                // 1 and the sine of harmonic h.
                previous = Sine((h - 1.0f) * phase_ + 0.25f);
                current = Sine(h * phase_);
            }
            float sum = 0.0f;
            for (int i = 0; i < N; ++i) {
                amplitude_[i] += step[i];
                sum += amplitude_[i] * current;
                // 2 sin(x) sin(kx) - cos((k-1)x) = -cos((k+1)x), so successive terms run sin,
                // -cos, -sin, cos.
                const float next = two_s * current - previous;
                previous = current;
                current = next;
            }
            out[n] = write ? sum : out[n] + sum;
        }
    }

private:
    float phase_ = 0.0f;
    float frequency_ = 0.0f;
    float amplitude_[N] = {};
};

}  // namespace mosc
