#pragma once
// CAnalogAmp: the soft-saturating output stage. The engine runs one on its summed output in
// every block, and each part runs its own when the part's amplifier limiter is on. A
// quarter of the input goes through a cubic that reaches +-1 with zero slope at +-1/sqrt(3)
// and holds there, so an input of +-2.3094 or more saturates.
#include <cmath>

#include "engine/CIIRFilter.h"

class CAnalogAmp {
  public:
    CAnalogAmp();
    virtual ~CAnalogAmp() = default;

    void init();
    // Runs `count` stereo frames of buffers[0] (left) and buffers[1] (right) in place.
    void processBlock(float** buffers, unsigned count);

    void tick(float& left, float& right) {
        if (oversample) {
            tickOversampled(left, right);
            return;
        }
        left *= 0.25f;
        right *= 0.25f;
        subtick(left, right);
    }

    void subtick(float& left, float& right) {
        left = saturate(left);
        right = saturate(right);
    }

    static constexpr double kKnee = 0.577350269;  // 1/sqrt(3)
    // The largest float below kKnee: for a float x, |x| < kKnee exactly when |x| <= kKneeBelow,
    // and x <= -kKnee exactly when x < -kKneeBelow, so the block form compares in float.
    static constexpr float kKneeBelow = 0x1.279a74p-1f;

    static float saturate(float x) {
        if (std::fabs(static_cast<double>(x)) < kKnee) return (x - x * x * x) * 2.598076211f;
        return x <= -kKnee ? -1.0f : 1.0f;
    }

    // Four-times oversampled variant of tick; every user of the stage clears the flag, so it
    // is only here for a caller that wants the curve's harmonics filtered.
    bool oversample = false;
    float fDC_LZ1 = 0.0f, fDC_RZ1 = 0.0f;
    bool state = false;
    float offset = 0.0f, x_offset = 0.25f, y_offset = 0.0f, factor = 1.0f;
    // [0][ch] interpolate, [1][ch] decimate.
    CIIRFilter m_LP[2][2];

  private:
    void tickOversampled(float& left, float& right);
};
