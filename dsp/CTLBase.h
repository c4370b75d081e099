#pragma once
// CTLBase: the base of the synth's lookup tables. A table is an array of (slope, intercept)
// float pairs; pair k covers the input interval [x0 + k step, x0 + (k + 1) step) and the
// value at input x is slope * x + intercept, with x the absolute input. Readers thus need one
// multiply-add and no subtraction of the segment start.
class CTLBase {
  public:
    virtual ~CTLBase() = default;

    // Samples fn(x_i, i) at x_0 = x0, x_(i+1) = x_i + step for i = 0..count (in order of i) and
    // writes `count` pairs: pair 0 holds y_0 and pair count - 1 holds y_count as constants,
    // every other pair k is the line through samples k and k + 1. The constant ends keep
    // readers that overshoot the range from extrapolating.
    template <typename Fn>
    static void MakeIPTable(Fn&& fn, float* out, int count, float x0, float step) {
        float x = x0;
        float y = fn(x, 0);
        for (int k = 0; k < count; ++k) {
            const float xNext = x + step;
            const float yNext = fn(xNext, k + 1);
            if (k == 0) {
                setConstant(out, 0, y);
            } else if (k == count - 1) {
                setConstant(out, k, yNext);
            } else {
                setLine(out, k, x, y, xNext, yNext);
            }
            x = xNext;
            y = yNext;
        }
    }

    // The same sampling, but every pair k (0..count - 1) is the line from sample k to sample
    // k + 1. With smoothAll false a segment rising by 0.1 or more holds y_k instead.
    template <typename Fn>
    static void MakeIPTable2(Fn&& fn, float* out, int count, float x0, float step, bool smoothAll) {
        float x = x0;
        float y = fn(x, 0);
        for (int k = 0; k < count; ++k) {
            const float xNext = x + step;
            const float yNext = fn(xNext, k + 1);
            if (!smoothAll && yNext - y >= 0.1f)
                setConstant(out, k, y);
            else
                setLine(out, k, x, y, xNext, yNext);
            x = xNext;
            y = yNext;
        }
    }

    // The table of a cyclic buffer of `count` values: pair k is the line from value k to
    // value k + 1, the last pair wrapping to value 0.
    static void MakeIPTableFast(const float* values, float* out, int count, float x0, float step,
                                bool smoothAll);

    static void setConstant(float* out, int k, float y) {
        out[2 * k] = 0.0f;
        out[2 * k + 1] = y;
    }
    // Computed in double: the intercepts of tables read at large absolute inputs (a 25-bit
    // phase) are differences of big numbers.
    static void setLine(float* out, int k, double x1, double y1, double x2, double y2) {
        const double slope = (y2 - y1) / (x2 - x1);
        out[2 * k] = static_cast<float>(slope);
        out[2 * k + 1] = static_cast<float>(y1 - slope * x1);
    }
};
