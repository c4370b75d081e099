/*
 * Turns a cyclic buffer into slope/intercept pairs, multiplying out each x in double instead of
 * stepping it, so that large phase positions gather no rounding drift.
 */
#include "dsp/CTLBase.h"

void CTLBase::MakeIPTableFast(const float* values, float* out, int count, float x0, float step,
                              bool smoothAll) {
    for (int k = 0; k < count; ++k) {
        const double x = static_cast<double>(x0) + static_cast<double>(k) * step;
        const float y = values[k];
        const float yNext = values[(k + 1) % count];
        if (!smoothAll && yNext - y >= 0.1f)
            setConstant(out, k, y);
        else
            setLine(out, k, x, y, x + step, yNext);
    }
}
