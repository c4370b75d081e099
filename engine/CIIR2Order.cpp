#include "engine/CIIR2Order.h"

#include <cmath>

void CIIR2Order::setTargets(double ta1, double ta2, double tb0, double tb1, double tb2) {
    m_ta1 = ta1;
    m_ta2 = ta2;
    m_tb0 = tb0;
    m_tb1 = tb1;
    m_tb2 = tb2;
    d_a1 = (ta1 - a1) * glide;
    d_a2 = (ta2 - a2) * glide;
    d_b0 = (tb0 - b0) * glide;
    d_b1 = (tb1 - b1) * glide;
    d_b2 = (tb2 - b2) * glide;
    m_coeffSteps = kGlideSteps;
}

void CIIR2Order::setPole(float g, float angle, float radius) {
    const double r = radius;
    setTargets(2.0 * r * std::cos(angle), r * r, 1.0, 0.0, -r);
    m_tgain = (1.0 - 0.98 * r * r) * g;
    d_gain = (m_tgain - gain) * glide;
    m_gainSteps = kGlideSteps;
}

void CIIR2Order::setNotch(float, float angle, float radius) {
    if (radius >= 0.999f) {
        setTargets(0.0, 0.0, 1.0, 0.0, 0.0);
        return;
    }
    const double t = std::tan(angle * 3.14159265358979323846 / 2.0 * (1.0 - radius));
    const double c = 1.0 / (1.0 + t);
    const double cs = std::cos(angle);
    setTargets(-2.0 * cs * c, (1.0 - t) * c, c, -2.0 * cs * c, c);
}
