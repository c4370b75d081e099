#include "engine/CBiQuad.h"

#include <cmath>

CBiQuad::CBiQuad() {
    m_a0_i = m_a1_i = m_a2_i = m_a3_i = m_a4_i = 2.0f;
    m_a0 = m_a1 = m_a2 = m_a3 = m_a4 = 2.0f;
    for (float& c : coeffTransfer) c = 2.0f;
}

void CBiQuad::SetFilter(int type, float gainDB, float frequency, float sampleRate, float bandwidth) {
    const double A = std::pow(10.0, gainDB / 40.0);
    gain = static_cast<float>(A);
    if (type < kLowPass || type > kHighShelf) return;

    // The designs divide by sin(w0): a frequency at 0 Hz or at and above the Nyquist
    // frequency (or a rate that is not positive) would give NaN or unstable poles, so the
    // corner is held just inside the open band.
    constexpr double kPi = 3.14159265358979323846;
    double w = 2.0 * kPi * frequency / sampleRate;
    if (!(w > 1e-5)) w = 1e-5;
    if (w > kPi - 1e-5) w = kPi - 1e-5;
    const float w0 = static_cast<float>(w);
    const float sn = std::sin(w0);
    const float cs = std::cos(w0);
    // Near the band edges sin(w0) is tiny and the bandwidth term overflows to infinity; past
    // sinh(80) the band already covers the whole spectrum, so the term is held there.
    double spread = 0.69314718055994530942 / 2.0 * bandwidth * w0 / sn;
    if (spread > 80.0) spread = 80.0;
    if (spread < -80.0) spread = -80.0;
    const float alpha = static_cast<float>(sn * std::sinh(spread));
    const float a = gain;

    float b0, b1, b2, a0, a1, a2;
    switch (type) {
        case kLowPass:
            b0 = (1.0f - cs) / 2.0f;
            b1 = 1.0f - cs;
            b2 = (1.0f - cs) / 2.0f;
            a0 = 1.0f + alpha;
            a1 = -2.0f * cs;
            a2 = 1.0f - alpha;
            break;
        case kHighPass:
            b0 = (1.0f + cs) / 2.0f;
            b1 = -(1.0f + cs);
            b2 = (1.0f + cs) / 2.0f;
            a0 = 1.0f + alpha;
            a1 = -2.0f * cs;
            a2 = 1.0f - alpha;
            break;
        case kBandPass:
            b0 = alpha;
            b1 = 0.0f;
            b2 = -alpha;
            a0 = 1.0f + alpha;
            a1 = -2.0f * cs;
            a2 = 1.0f - alpha;
            break;
        case kNotch:
            b0 = 1.0f;
            b1 = -2.0f * cs;
            b2 = 1.0f;
            a0 = 1.0f + alpha;
            a1 = -2.0f * cs;
            a2 = 1.0f - alpha;
            break;
        case kPeak:
            b0 = 1.0f + alpha * a;
            b1 = -2.0f * cs;
            b2 = 1.0f - alpha * a;
            a0 = 1.0f + alpha / a;
            a1 = -2.0f * cs;
            a2 = 1.0f - alpha / a;
            break;
        case kLowShelf: {
            // Shelf slope 1: beta * sin stands where the cookbook has 2 sqrt(A) alpha.
            const float bs = std::sqrt(2.0f * a) * sn;
            b0 = a * ((a + 1.0f) - (a - 1.0f) * cs + bs);
            b1 = 2.0f * a * ((a - 1.0f) - (a + 1.0f) * cs);
            b2 = a * ((a + 1.0f) - (a - 1.0f) * cs - bs);
            a0 = (a + 1.0f) + (a - 1.0f) * cs + bs;
            a1 = -2.0f * ((a - 1.0f) + (a + 1.0f) * cs);
            a2 = (a + 1.0f) + (a - 1.0f) * cs - bs;
            break;
        }
        default: {  // kHighShelf
            const float bs = std::sqrt(2.0f * a) * sn;
            b0 = a * ((a + 1.0f) + (a - 1.0f) * cs + bs);
            b1 = -2.0f * a * ((a - 1.0f) + (a + 1.0f) * cs);
            b2 = a * ((a + 1.0f) + (a - 1.0f) * cs - bs);
            a0 = (a + 1.0f) - (a - 1.0f) * cs + bs;
            a1 = 2.0f * ((a - 1.0f) - (a + 1.0f) * cs);
            a2 = (a + 1.0f) - (a - 1.0f) * cs - bs;
            break;
        }
    }
    m_a0 = coeffTransfer[0] = b0 / a0;
    m_a1 = coeffTransfer[1] = b1 / a0;
    m_a2 = coeffTransfer[2] = b2 / a0;
    m_a3 = coeffTransfer[3] = a1 / a0;
    m_a4 = coeffTransfer[4] = a2 / a0;
}

void CBiQuad::CopyParamFrom(const CBiQuad* other) {
    m_a0 = other->m_a0;
    m_a1 = other->m_a1;
    m_a2 = other->m_a2;
    m_a3 = other->m_a3;
    m_a4 = other->m_a4;
    gain = other->gain;
}
