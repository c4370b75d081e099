/*
 * Derives the targets of a second-order section and starts its glide: a setter computes the
 * coefficients, setTargets() stores them with per-tick increments, and tick() walks there.
 */
#include "engine/CIIR2Order.h"

#include <cmath>

CIIR2Order::Coefficients CIIR2Order::poleCoefficients(float angle, float radius) {
    const double r = radius;
    return {2.0 * r * std::cos(angle), r * r, 1.0, 0.0, -r};
}

double CIIR2Order::poleGain(float gain, float radius) {
    const double r = radius;
    return (1.0 - 0.98 * r * r) * gain;
}

// The zeros lie on the unit circle at +-angle, and the scaling by c keeps the gain at DC at 1.
CIIR2Order::Coefficients CIIR2Order::notchCoefficients(float angle, float radius) {
    if (radius >= 0.999f) return {0.0, 0.0, 1.0, 0.0, 0.0};
    const double t = std::tan(angle * 3.14159265358979323846 / 2.0 * (1.0 - radius));
    const double c = 1.0 / (1.0 + t);
    const double cs = std::cos(angle);
    return {-2.0 * cs * c, (1.0 - t) * c, c, -2.0 * cs * c, c};
}

// The increments start from the current coefficients, so retuning in mid-glide causes no jump;
// glide must stay 1 / kGlideSteps.
void CIIR2Order::setTargets(const Coefficients& t) {
    m_ta1 = t.a1;
    m_ta2 = t.a2;
    m_tb0 = t.b0;
    m_tb1 = t.b1;
    m_tb2 = t.b2;
    d_a1 = (t.a1 - a1) * glide;
    d_a2 = (t.a2 - a2) * glide;
    d_b0 = (t.b0 - b0) * glide;
    d_b1 = (t.b1 - b1) * glide;
    d_b2 = (t.b2 - b2) * glide;
    m_coeffSteps = kGlideSteps;
}

void CIIR2Order::setPole(float g, float angle, float radius) {
    setTargets(poleCoefficients(angle, radius));
    m_tgain = poleGain(g, radius);
    d_gain = (m_tgain - gain) * glide;
    m_gainSteps = kGlideSteps;
}

void CIIR2Order::setNotch(float, float angle, float radius) { setTargets(notchCoefficients(angle, radius)); }
