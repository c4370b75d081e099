/*
 * Turns a gain and two knees into the constants of a soft-clip curve and evaluates that curve one
 * sample at a time. The setter derives the constants up front, so shape only picks a side and a
 * segment.
 */
#include "dsp/CIShaper.h"

#include <cmath>

#include "library/CUFile.h"

int CIShaper::load(CUFile* file) {
    return file->takeItem(kTag) ? 1 : 0;
}

int CIShaper::save(CUFile* file) {
    return file->writeItem(kTag) ? 1 : 0;
}

bool CIShaper::setQuadricShape(double g, double n, double p, bool balance) {
    auto kneeOk = [](double k) { return std::isfinite(k) && k >= 0.0 && k < 1.0; };
    // Checked before any field is written, so a refused call leaves the previous curve whole.
    if (!std::isfinite(g) || !kneeOk(n) || !kneeOk(p)) return false;
    fQSGain = static_cast<float>(g);
    fQSPosLimit = static_cast<float>(p);
    fQSNegLimit = static_cast<float>(n);
    fQSPosQuadrConst = static_cast<float>(1.0 / (1.0 - p * p));
    fQSNegQuadrConst = static_cast<float>(1.0 / (1.0 - n * n));
    // 2 / (1 + knee): the line meets the parabola at the knee with equal value and slope.
    fQSPosLinConst = static_cast<float>((1.0 - p) * 2.0 * fQSPosQuadrConst);
    fQSNegLinConst = static_cast<float>((1.0 - n) * 2.0 * fQSNegQuadrConst);
    // Unbalanced, each side is divided by its own linear slope, so small signals get just the
    // gain. Balanced, knees p = 0.5 and n = 0 give slopes 1.333 and 2, so the negative side is
    // scaled by 0.667 and both start at 1.333.
    if (!balance) {
        fQSPosAsym = 1.0f / fQSPosLinConst;
        fQSNegAsym = 1.0f / fQSNegLinConst;
    } else if (fQSPosLinConst > fQSNegLinConst) {
        fQSPosAsym = fQSNegLinConst / fQSPosLinConst;
        fQSNegAsym = 1.0f;
    } else {
        fQSPosAsym = 1.0f;
        fQSNegAsym = fQSPosLinConst / fQSNegLinConst;
    }
    _PosFactor = fQSPosAsym * static_cast<float>(g);
    _NegFactor = fQSNegAsym * static_cast<float>(g);
    return true;
}

float CIShaper::shape(float x) const {
    if (x >= 0.0f) {
        const float y =
            x < fQSPosLimit ? fQSPosLinConst * x : 1.0f - fQSPosQuadrConst * (1.0f - x) * (1.0f - x);
        return y * fQSGain * fQSPosAsym;
    }
    const float y =
        -x < fQSNegLimit ? fQSNegLinConst * x : -1.0f + fQSNegQuadrConst * (1.0f + x) * (1.0f + x);
    return y * fQSGain * fQSNegAsym;
}
