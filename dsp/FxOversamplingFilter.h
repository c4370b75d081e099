#pragma once
// The distortion's interpolation and decimation filter: a sixth-order Butterworth low-pass
// in double precision with its -3 dB point at 0.111 of the rate it is ticked at. A private
// stand-in for the engine's CIIRFilter (its coefficient set 0) while that is built elsewhere.
namespace morv::fx {

class OversamplingFilter {
  public:
    // Loads the coefficients and clears the histories.
    void init() {
        for (int k = 0; k < 7; ++k) xv[k] = yv[k] = 0.0;
    }

    float tick(float x) {
        for (int k = 0; k < 6; ++k) {
            xv[k] = xv[k + 1];
            yv[k] = yv[k + 1];
        }
        xv[6] = kGain * x;
        const double y = (xv[0] + xv[6]) + kA0 * (xv[1] + xv[5]) + kA1 * (xv[2] + xv[4]) + kA2 * xv[3] +
                         kB[0] * yv[0] + kB[1] * yv[1] + kB[2] * yv[2] + kB[3] * yv[3] + kB[4] * yv[4] +
                         kB[5] * yv[5];
        yv[6] = y;
        return static_cast<float>(y);
    }

    // Numerator 1, 6, 15, 20, 15, 6, 1 and the poles of the design at 0.111 fs.
    static constexpr double kGain = 0.000136967763;
    static constexpr double kA0 = 6.0, kA1 = 15.0, kA2 = 20.0;
    static constexpr double kB[6] = {-0.3347930368, 2.143737315,  -5.971001843,
                                     9.272834553,   -8.493707841, 4.374164916};

    double xv[7] = {};
    double yv[7] = {};
};

}  // namespace morv::fx
