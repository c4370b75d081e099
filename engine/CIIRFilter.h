#pragma once
// CIIRFilter: a fixed sixth-order Butterworth low-pass in double precision, the
// interpolation and decimation filter around the oversampled shaper, ring modulator,
// distortion and analog stage. Four coefficient sets place its -3 dB point at 0.111,
// 0.078, 0.039 and 0.0195 of the rate it is ticked at.
class CIIRFilter {
  public:
    static constexpr int kSets = 4;

    CIIRFilter() = default;
    virtual ~CIIRFilter() = default;

    // Loads coefficient set 0..3 and clears the histories; any other set only clears them.
    void init(int set);

    float tick(float x) {
        for (int k = 0; k < 6; ++k) {
            xv[k] = xv[k + 1];
            yv[k] = yv[k + 1];
        }
        xv[6] = gain * x;
        const double y = (xv[0] + xv[6]) + a0 * (xv[1] + xv[5]) + a1 * (xv[2] + xv[4]) + a2 * xv[3] +
                         b0 * yv[0] + b1 * yv[1] + b2 * yv[2] + b3 * yv[3] + b4 * yv[4] + b5 * yv[5];
        yv[6] = y;
        return static_cast<float>(y);
    }

    // n samples in a row (out may be in): what n calls of tick() give, with the histories held
    // in locals for the run instead of shifted through memory each sample. The oversampling
    // loops tick a filter four times per input sample.
    template <int N>
    void tickBlock(const float (&in)[N], float (&out)[N]) {
        double x[7], y[7];
        for (int k = 0; k < 7; ++k) {
            x[k] = xv[k];
            y[k] = yv[k];
        }
        for (int n = 0; n < N; ++n) {
            for (int k = 0; k < 6; ++k) {
                x[k] = x[k + 1];
                y[k] = y[k + 1];
            }
            x[6] = gain * in[n];
            y[6] = (x[0] + x[6]) + a0 * (x[1] + x[5]) + a1 * (x[2] + x[4]) + a2 * x[3] + b0 * y[0] +
                   b1 * y[1] + b2 * y[2] + b3 * y[3] + b4 * y[4] + b5 * y[5];
            out[n] = static_cast<float>(y[6]);
        }
        for (int k = 0; k < 7; ++k) {
            xv[k] = x[k];
            yv[k] = y[k];
        }
    }

    double gain = 0.0;
    double a0 = 0.0, a1 = 0.0, a2 = 0.0;
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, b3 = 0.0, b4 = 0.0, b5 = 0.0;
    double xv[7] = {};
    double yv[7] = {};
};
