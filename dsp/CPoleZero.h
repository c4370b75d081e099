#pragma once
// CPoleZero: a filter described by its zeros and poles, used as a temporary to design the
// reverb lines' absorption filter: two poles placed so that the gain at a reference frequency
// is 1 and the gain at the far end of the band is a given ratio of it.
#include <complex>

class CPoleZero {
  public:
    static constexpr int kMaxRoots = 8;

    struct TwoPole {
        float cx = 1.0f, cy1 = 0.0f, cy2 = 0.0f;  // y = cx x + cy1 y1 + cy2 y2
    };

    virtual ~CPoleZero() = default;

    // |prod(1 - z_k w^-1) / prod(1 - p_k w^-1)| at w = e^(i pi x), x a fraction of Nyquist.
    double getFilterValue(double x) const;

    // Unity gain at f Hz and relative gain r at Nyquist (at 0 Hz when f lies above a quarter
    // of the sample rate), found by ten bisection steps on the pole radius. r >= 1 gives a
    // pass-through.
    TwoPole optimalFilter(double f, double r);

    int m_numZeros = 0;
    int m_numPoles = 0;
    std::complex<double> m_zeros[kMaxRoots];
    std::complex<double> m_poles[kMaxRoots];
};
