#pragma once
// Band-limited stepping of waves made of two segments over the phase: segment 0 below the width w,
// segment 1 from w to the wrap. A wave type gives the value and the slope (per cycle) of each
// segment; the stepper finds every jump and kink inside a sample (the width crossing, the wrap
// and an optional hard-sync reset), in time order, and corrects each with the band-limited
// step or ramp.
#include "dsp/mosc/DspUtil.h"

namespace mosc {

// Advances `phase` by one sample of `frequency` and applies the corrections to the held pair
// of samples. sync_ago >= 0 asks for a restart from phase 0 that many samples ago.
template <class Wave>
inline void AdvanceTwoSegmentWave(const Wave& wave, float& phase, float frequency, float sync_ago,
                                float& this_sample, float& next_sample) {
    const float w = wave.width;
    auto correct = [&](float jump, float slope_change, float ago) {
        this_sample += jump * BlepThis(ago) + slope_change * BlampThis(ago);
        next_sample += jump * BlepNext(ago) + slope_change * BlampNext(ago);
    };
    float p = phase;
    float time = 0.0f;
    auto run_until = [&](float stop) {
        while (frequency > 0.0f) {
            const bool below = p < w;
            const float boundary = below ? w : 1.0f;
            const float dt = (boundary - p) / frequency;
            if (time + dt > stop) break;
            time += dt;
            const float ago = Clamp(1.0f - time, 0.0f, 1.0f);
            if (below) {
                correct(wave.Value(w, 1) - wave.Value(w, 0), (wave.Slope(1) - wave.Slope(0)) * frequency, ago);
                p = w;
            } else {
                correct(wave.Value(0.0f, 0) - wave.Value(1.0f, 1), (wave.Slope(0) - wave.Slope(1)) * frequency, ago);
                p = 0.0f;
            }
        }
        p += (stop - time) * frequency;
        time = stop;
    };
    if (sync_ago >= 0.0f) {
        run_until(1.0f - sync_ago);
        const int segment = p < w ? 0 : 1;
        correct(wave.Value(0.0f, 0) - wave.Value(p, segment), (wave.Slope(0) - wave.Slope(segment)) * frequency, sync_ago);
        p = 0.0f;
    }
    run_until(1.0f);
    if (p >= 1.0f) p -= 1.0f;  // rounding left it on the wrap
    phase = p;
}

template <class Wave>
inline float TwoSegmentValue(const Wave& wave, float phase) {
    return wave.Value(phase, phase < wave.width ? 0 : 1);
}

// Limits a pulse width so that neither segment is shorter than two samples.
inline float LimitPulseWidth(float pw, float frequency) {
    if (frequency >= 0.25f) return 0.5f;
    return Clamp(pw, 2.0f * frequency, 1.0f - 2.0f * frequency);
}

}  // namespace mosc
