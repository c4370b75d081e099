/*
 * Turns a filter type, gain, corner and bandwidth into the five coefficients Compute runs on,
 * leaving the sample histories alone so that a redesign does not restart the filter.
 */
#include "dsp/FxBiQuad.h"

#include <algorithm>
#include <cmath>

namespace morv::fx {

void BiQuad::SetFilter(int type, float gainDB, float frequency, float sampleRate, float bandwidth) {
    // Dividing by 40 gives the square root of the linear gain: 12 dB makes A about 2, and the peak
    // reaches A * A, about 4.
    const float A = static_cast<float>(std::pow(10.0, gainDB / 40.0));
    gain = A;
    // The negated test refuses a NaN rate too; gain has already changed by then, the coefficients
    // have not.
    if (type < kPeak || type > kHighShelf || !(sampleRate > 0.0f)) return;
    // The 1 Hz floor keeps w0 above zero, since sn is a divisor below.
    const float f = std::clamp(frequency, 1.0f, 0.49f * sampleRate);
    const float w0 = static_cast<float>(2.0 * 3.141592653589793 * f / sampleRate);
    const float sn = std::sin(w0);
    const float cs = std::cos(w0);
    const float alpha = static_cast<float>(sn * std::sinh(0.6931471805599453 / 2.0 * bandwidth * w0 / sn));
    // The shelves' slope of 1 is built in here, so alpha serves the peak alone.
    const float beta = std::sqrt(A + A);
    float b0, b1, b2, a0, a1, a2;
    switch (type) {
        case kPeak:
            b0 = 1.0f + alpha * A;
            b1 = -2.0f * cs;
            b2 = 1.0f - alpha * A;
            a0 = 1.0f + alpha / A;
            a1 = -2.0f * cs;
            a2 = 1.0f - alpha / A;
            break;
        case kLowShelf:
            b0 = A * ((A + 1.0f) - (A - 1.0f) * cs + beta * sn);
            b1 = 2.0f * A * ((A - 1.0f) - (A + 1.0f) * cs);
            b2 = A * ((A + 1.0f) - (A - 1.0f) * cs - beta * sn);
            a0 = (A + 1.0f) + (A - 1.0f) * cs + beta * sn;
            a1 = -2.0f * ((A - 1.0f) + (A + 1.0f) * cs);
            a2 = (A + 1.0f) + (A - 1.0f) * cs - beta * sn;
            break;
        default:  // kHighShelf
            b0 = A * ((A + 1.0f) + (A - 1.0f) * cs + beta * sn);
            b1 = -2.0f * A * ((A - 1.0f) + (A + 1.0f) * cs);
            b2 = A * ((A + 1.0f) + (A - 1.0f) * cs - beta * sn);
            a0 = (A + 1.0f) - (A - 1.0f) * cs + beta * sn;
            a1 = 2.0f * ((A - 1.0f) - (A + 1.0f) * cs);
            a2 = (A + 1.0f) - (A - 1.0f) * cs - beta * sn;
            break;
    }
    // Compute has no a0 term, so it is divided out here.
    m_a0 = b0 / a0;
    m_a1 = b1 / a0;
    m_a2 = b2 / a0;
    m_a3 = a1 / a0;
    m_a4 = a2 / a0;
}

}  // namespace morv::fx
