#include "dsp/FxDistortionCurves.h"

#include <cmath>
#include <vector>

namespace morv::fx {
namespace {

constexpr int kPoints = DistortionCurves::kPairs + 1;  // samples at x = -2048 .. 2048

// Quadric limiter with knee 0.99: linear up to the knee, a parabola to full scale.
double quadric(double x) {
    constexpr double kLimit = 2027.52, kLin = 1.0050251256281406, kQuad = 50.33165828842932;
    const double u = x / 2048.0;
    if (x >= 0.0) return x < kLimit ? kLin * u : 1.0 - kQuad * (1.0 - u) * (1.0 - u);
    return -x < kLimit ? kLin * u : kQuad * (1.0 + u) * (1.0 + u) - 1.0;
}

double sineShape(double x) {
    const double u = x / 2048.0;
    return (0.9 - 0.1 * u) * std::sin(3.14159265359 * u / 2.0);
}

// A sum of Chebyshev polynomials with the given weights (entry 0 the constant term),
// normalised to a peak of 1 over the table's points.
std::vector<double> harmonic(const std::vector<double>& weights) {
    std::vector<double> c(kPoints);
    double peak = 0.0;
    for (int k = 0; k < kPoints; ++k) {
        const double u = (k - 2048) / 2048.0;
        double tPrev = 1.0, t = u, sum = weights[0];
        for (size_t j = 1; j < weights.size(); ++j) {
            sum += weights[j] * t;
            const double next = 2.0 * u * t - tPrev;
            tPrev = t;
            t = next;
        }
        c[k] = sum;
        peak = std::fmax(peak, std::fabs(sum));
    }
    if (peak > 0.0)
        for (double& v : c) v /= peak;
    return c;
}

// Segment table of the samples y at x = -2048 + i: the end pairs hold their end values, every
// other pair is the line through its two samples.
void makeTable(const std::vector<double>& y, float* out) {
    for (int k = 0; k < DistortionCurves::kPairs; ++k) {
        float slope = 0.0f, offset;
        if (k == 0) {
            offset = static_cast<float>(y[0]);
        } else if (k == DistortionCurves::kPairs - 1) {
            offset = static_cast<float>(y[kPoints - 1]);
        } else {
            const float x0 = static_cast<float>(k - 2048);
            const float y0 = static_cast<float>(y[k]), y1 = static_cast<float>(y[k + 1]);
            slope = y1 - y0;
            offset = y0 - slope * x0;
        }
        out[2 * k] = slope;
        out[2 * k + 1] = offset;
    }
}

std::vector<double> sampled(double (*fn)(double)) {
    std::vector<double> y(kPoints);
    for (int i = 0; i < kPoints; ++i) y[i] = fn(i - 2048.0);
    return y;
}

}  // namespace

DistortionCurves::DistortionCurves() {
    makeTable(sampled(quadric), table[0]);
    makeTable(sampled(sineShape), table[1]);
    makeTable(harmonic({0.19, 1.0, 0.08, -0.1, -0.06, 0.06, 0.03, -0.05, -0.02}), table[2]);
    makeTable(harmonic({0.34, 1.0, 0.1, 0.0, -0.08, 0.0, 0.06, 0.0, -0.05, 0.0, 0.05}), table[3]);
}

const DistortionCurves& DistortionCurves::get() {
    static const DistortionCurves curves;
    return curves;
}

}  // namespace morv::fx
