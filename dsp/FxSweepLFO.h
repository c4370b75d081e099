#pragma once
// The sweep oscillator of the phaser, flanger and chorus: a private stand-in for the LFO
// module CILFO while that is built elsewhere. It carries only what these effects use of it
// (setFreq, the two control ticks and the output pair), with the same names, so that the
// effects can take the real module by changing the type of their LFO members.
#include <cmath>

#include "dsp/FxFastMath.h"
#include "engine/EngineGlobals.h"

namespace morv::fx {

class SweepLFO {
  public:
    // Rate in Hz; the phase step per control tick is capped at 0.5 rad.
    void setFreq(float hz) {
        m_frequency = hz;
        dp = static_cast<float>(std::fmin(6.283185307179586 * hz / MODRATE, 0.5));
    }

    // Per sample: the smoothed output moves 0.5 % of the way to the last control value.
    float tick() {
        output_II = static_cast<float>(output_II + 0.005 * (static_cast<double>(output) - output_II));
        return output_II;
    }

    // One control tick: output = a (b + b c w), w the waveform value -1..1.
    void modtick(float a, float b, float c) {
        advance();
        float raw = 0.0f;
        if (m_waveform == 0) {
            raw = fastCos(p);
        } else if (m_waveform == 1) {
            raw = triangle(p);
        }
        raw_output = raw;
        output = a * (b + b * c * raw);
        output_D = (output - output_II) * 0.03125f;
    }

    // One control tick of a cosine between two limits, whatever the waveform.
    void modtick2(float low, float high) {
        advance();
        const float raw = fastCos(p);
        output = low + (high - low) * 0.5f * (raw + 1.0f);
        output_D = (output - output_II) * 0.03125f;
        raw_output = raw;
    }

    // Rises from 0 at -pi to 1 at -pi/2, falls through 0 at 0 to -1 at pi/2, back to 0 at pi.
    static float triangle(float phase) {
        constexpr float kHalfPi = 1.57079632679f;
        if (phase < 0.0f) {
            const float t = (phase + 3.14159265359f) / kHalfPi;
            return t <= 1.0f ? t : 2.0f - t;
        }
        const float t = phase / kHalfPi;
        return -(t <= 1.0f ? t : 2.0f - t);
    }

    float m_frequency = 1.0f;
    int m_waveform = 1;  // 0 cosine, 1 triangle, others silent
    float output = 0.0f;
    float output_II = 0.0f;
    float output_D = 0.0f;
    float raw_output = 0.0f;
    float p = 0.0f;   // phase, kept in (-pi, pi]
    float dp = 0.0f;  // phase step per control tick

  private:
    void advance() {
        p += dp;
        if (static_cast<double>(p) > 3.141592653589793) p = static_cast<float>(p - 6.283185307179586);
    }
};

}  // namespace morv::fx
