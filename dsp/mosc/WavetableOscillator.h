#pragma once
// WavetableOscillator: scans a list of integrated single-cycle waves by one control, reading
// and differentiating the running sums (band-limited by construction).
#include <algorithm>
#include <cstdint>

#include "dsp/mosc/Differentiator.h"
#include "dsp/mosc/DspUtil.h"

namespace mosc {

template <size_t kLength, size_t kNumWaves, bool kApproximateScale>
class WavetableOscillator {
public:
    void Init(float frequency = 0.0f) {
        phase_ = 0.0f;
        frequency_ = frequency;
        amplitude_ = 0.0f;
        waveform_ = 0.0f;
        lp_ = 0.0f;
        differentiator_.Init();
    }

    // Called for every block the voice does not render: it restarts from where it stands, so
    // its differentiator must not take the jump from where it stopped.
    void Rest() {
        lp_ = 0.0f;
        differentiator_.Init();
    }

    // Adds to out. `waves` holds kNumWaves running sums of kLength + 4 samples each.
    void Render(const int16_t* const* waves, float frequency, float amplitude, float waveform, float* out,
                size_t size) {
        frequency = std::min(frequency, 0.25f);
        const float scale = frequency > 0.0f ? (0.95f - frequency) / (131072.0f * frequency) : 0.0f;
        BlockRamp f(&frequency_, frequency, size);
        BlockRamp a(&amplitude_, (1.0f - 2.0f * frequency) * amplitude * scale, size);
        BlockRamp w(&waveform_, (static_cast<float>(kNumWaves) - 1.0001f) * Clamp(waveform, 0.0f, 1.0f), size);
        for (size_t n = 0; n < size; ++n) {
            const float freq = f.Next();
            const float amp = a.Next();
            const float index = w.Next();
            phase_ += freq;
            if (phase_ >= 1.0f) phase_ -= 1.0f;
            const int wave = std::min(static_cast<int>(index), static_cast<int>(kNumWaves) - 2);
            const float blend = index - static_cast<float>(wave);
            const float position = phase_ * static_cast<float>(kLength);
            const int i = static_cast<int>(position);
            const float t = position - static_cast<float>(i);
            const int16_t* p = waves[wave];
            const int16_t* q = waves[wave + 1];
            const float s0 = p[i] + (p[i + 1] - p[i]) * t;
            const float s1 = q[i] + (q[i + 1] - q[i]) * t;
            const float s = s0 + (s1 - s0) * blend;
            const float k = std::min(256.0f * freq, 1.0f);
            const float derivative = differentiator_.Process(k, s);
            lp_ += 0.5f * k * (derivative - lp_);
            out[n] += lp_ * amp;
        }
    }

private:
    float phase_ = 0.0f;
    float frequency_ = 0.0f;
    float amplitude_ = 0.0f;
    float waveform_ = 0.0f;
    float lp_ = 0.0f;
    Differentiator differentiator_;
};

}  // namespace mosc
