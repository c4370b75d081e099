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

    double gain = 0.0;
    double a0 = 0.0, a1 = 0.0, a2 = 0.0;
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, b3 = 0.0, b4 = 0.0, b5 = 0.0;
    double xv[7] = {};
    double yv[7] = {};
};
