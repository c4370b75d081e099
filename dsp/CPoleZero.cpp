/*
 * Searches for the radius of a conjugate pole pair that gives a wanted ratio between two gains,
 * then turns it into recursion coefficients. Each trial radius goes into the member poles, which
 * getFilterValue evaluates, so a design overwrites the roots the object held.
 */
#include "dsp/CPoleZero.h"

#include <cmath>

#include "engine/EngineGlobals.h"

double CPoleZero::getFilterValue(double x) const {
    const std::complex<double> winv = std::polar(1.0, -3.141592653589793 * x);
    std::complex<double> num = 1.0, den = 1.0;
    for (int k = 0; k < m_numZeros; ++k) num *= 1.0 - m_zeros[k] * winv;
    for (int k = 0; k < m_numPoles; ++k) den *= 1.0 - m_poles[k] * winv;
    return std::abs(num / den);
}

CPoleZero::TwoPole CPoleZero::optimalFilter(double f, double r) {
    TwoPole out;
    if (r >= 1.0) return out;
    const double omega = 2.0 * 3.141592653589793 * f / SAMPLERATE;
    const double xAtF = omega / 3.141592653589793;
    const double xFar = omega > 3.141592653589793 / 2.0 ? 0.0 : 1.0;
    double rho = 1.0 - r, lo = 0.0, hi = 0.9999989867210388;
    double m = 1.0;
    m_numZeros = 0;
    m_numPoles = 2;
    for (int pass = 0; pass < 10; ++pass) {
        m_poles[0] = std::polar(rho, omega);
        m_poles[1] = std::polar(rho, -omega);
        const double l = getFilterValue(xFar);
        m = getFilterValue(xAtF);
        // A ratio still above r calls for a larger radius. With f near 0 and r = 0.5, radius 0.5
        // gives about 0.11, so the next trial is 0.25.
        if (r < l / m) {
            lo = rho;
            rho = (rho + hi) / 2.0;
        } else {
            hi = rho;
            rho = (rho + lo) / 2.0;
        }
    }
    out.cx = static_cast<float>(1.0 / m);
    out.cy1 = static_cast<float>(2.0 * rho * std::cos(omega));
    out.cy2 = static_cast<float>(-rho * rho);
    return out;
}
